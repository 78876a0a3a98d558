#!/usr/bin/env python3
"""An independent reader of .ins and MIDNAM files: it works out the module that mapweld must write
for the same inputs and options, straight from the rules of the two formats, and compares it with
the module file mapweld wrote. It shares nothing with the program: the standard library only.

  check_module.py [--instrument NAME]... [--codepage N] MODULE INPUT...
  check_module.py --jobs FILE

MODULE is the file mapweld wrote, or - where mapweld wrote nothing: then the inputs must give no
bank at all. With --jobs, FILE holds one check a line, its fields separated by tabs: MODULE, then
the inputs, with --instrument=NAME and --codepage=N among them where the run was given them.
Prints one line for each check that fails (and what differs) and a summary; the exit status is 1
when any check fails, 2 on bad usage.
"""

import codecs
import re
import sys
import xml.etree.ElementTree as ET

NONE = None  # a bank select value that is not sent


class Bank:
    """One bank of one program: what a module's Bank element holds."""

    def __init__(self, program, name, msb, lsb, keys=()):
        self.program = program  # 0..127
        self.name = name
        self.msb = msb
        self.lsb = lsb
        self.keys = tuple(keys)  # (key, name) in ascending key order

    def row(self, shown=lambda name: name):
        """The bank as one line of text, its names passed through `shown`."""

        def sel(v):
            return "-" if v is NONE else str(v)

        text = "PC %d %r MSB %s LSB %s" % (
            self.program + 1,
            shown(self.name),
            sel(self.msb),
            sel(self.lsb),
        )
        if self.keys:
            text += " keys " + ",".join("%d=%r" % (key, shown(name)) for key, name in self.keys)
        return text


class Map:
    def __init__(self, name, banks, words=None):
        self.name = name
        # A MIDNAM map is named for a user rather than by a fixed rule: the words its name must
        # hold stand in for the name.
        self.words = words
        # Programs ascending; within one program the banks keep the order they came in.
        self.banks = sorted(banks, key=lambda b: b.program)


class Module:
    def __init__(self):
        self.name = None
        self.instruments = []  # Map
        self.drums = []  # Map
        self.held = set()  # the names of every definition and device, chosen or not


# ---------------------------------------------------------------------------------------------
# Text: how the readers decode a file of text.


def decode_text(data, codepage):
    """A byte-order mark first; else text that is valid UTF-8 throughout; else the code page
    (932, Shift-JIS, unless one is given, which also turns the UTF-8 detection off)."""
    for mark, codec in (
        (codecs.BOM_UTF8, "utf-8"),
        (codecs.BOM_UTF16_LE, "utf-16-le"),
        (codecs.BOM_UTF16_BE, "utf-16-be"),
    ):
        if data.startswith(mark):
            return data[len(mark) :].decode(codec, errors="replace")
    if codepage is None:
        try:
            return data.decode("utf-8")
        except UnicodeDecodeError:
            codepage = 932
    return data.decode(codec_of_codepage(codepage), errors="replace")


def codec_of_codepage(codepage):
    return {932: "cp932", 65001: "utf-8"}.get(codepage, "cp%d" % codepage)


def codec_of_declaration(name):
    """Shift_JIS in a module's declaration is the Windows code page 932."""
    low = name.lower().replace("-", "_")
    if low in ("shift_jis", "sjis", "windows_31j", "cp932", "ms932"):
        return "cp932"
    return name


DECLARATION = re.compile(rb"^<\?xml[^>]*?encoding\s*=\s*[\"']([A-Za-z0-9._-]+)[\"'][^>]*\?>")


def parse_xml(data):
    """Parses XML in the encoding its declaration names, through Python's codecs (pyexpat itself
    reads few): the root element and the codec."""
    for mark, codec in (
        (codecs.BOM_UTF8, "utf-8"),
        (codecs.BOM_UTF16_LE, "utf-16-le"),
        (codecs.BOM_UTF16_BE, "utf-16-be"),
    ):
        if data.startswith(mark):
            return ET.fromstring(data), codec
    found = DECLARATION.match(data)
    if not found:
        return ET.fromstring(data), "utf-8"
    codec = codec_of_declaration(found.group(1).decode("ascii"))
    return ET.fromstring(data[found.end() :].decode(codec)), codec


# ---------------------------------------------------------------------------------------------
# .ins: parts opened by a line starting with ".", lists by "[Name]", lines key=value.


def ins_parts(text):
    """{part name (lower case): {list name: [(key, value), ...] in file order}}"""
    parts = {}
    part = None
    current = None
    for raw in re.split(r"\r\n|\r|\n", text):
        line = raw.strip(" \t")
        if not line or line.startswith(";"):
            continue
        if raw.startswith("."):
            part = parts.setdefault(line[1:].strip().lower(), {})
            current = None
            continue
        if line.startswith("[") and "]" in line:
            if part is None:
                current = None
                continue
            name = line[1 : line.rindex("]")]
            current = part.setdefault(name, [])
            continue
        if current is None or "=" not in line:
            continue
        key, value = line.split("=", 1)
        current.append((key.strip(" \t"), value.strip(" \t")))
    return parts


BUILT_IN_NUMBERS = ("0..127", "1..128")


def resolve_list(lists, name, seen=None):
    """The entries {number: name} of one list: its BasedOn list's first, then its own, later
    lines over earlier ones, an empty value removing the entry. A chain that comes back to a list
    already taken stops there."""
    if name in BUILT_IN_NUMBERS or name not in lists:
        return {}
    seen = set() if seen is None else seen
    if name in seen:
        return {}
    seen.add(name)
    based = None
    for key, value in lists[name]:
        if key.lower() == "basedon":
            based = value
    entries = dict(resolve_list(lists, based, seen)) if based is not None else {}
    for key, value in lists[name]:
        if not re.fullmatch(r"[0-9]+", key):
            continue
        number = int(key)
        if number > 127:
            continue
        if value == "":
            entries.pop(number, None)
        else:
            entries[number] = value
    return entries


def ins_number(text, limit):
    """A bank or program number, or "*"; None where it is neither."""
    text = text.strip(" \t")
    if text == "*":
        return "*"
    if re.fullmatch(r"[0-9]+", text) and int(text) <= limit:
        return int(text)
    return None


def ins_definitions(text):
    """[(name, lines)] of the file's instrument definitions, in file order."""
    parts = ins_parts(text)
    return parts, list(parts.get("instrument definitions", {}).items())


def ins_definition_maps(parts, name, lines):
    patch_lists = parts.get("patch names", {})
    note_lists = parts.get("note names", {})
    # bank -> list name, in the order of the Patch lines; a later line for the same bank replaces
    # the earlier one where it stands
    patches = {}
    keys = {}
    drums = {}
    method = 0
    for key, value in lines:
        low = key.lower()
        found = re.fullmatch(r"patch\[([^\]]*)\]", low)
        if found:
            bank = ins_number(found.group(1), 16383)
            if bank is None:
                continue
            patches[bank] = value
            continue
        found = re.fullmatch(r"(key|drum)\[([^,\]]*),([^\]]*)\]", low)
        if found:
            bank = ins_number(found.group(2), 16383)
            program = ins_number(found.group(3), 127)
            if bank is None or program is None:
                continue
            if found.group(1) == "key":
                keys[(bank, program)] = value
            elif value in ("0", "1"):
                # a flag other than 0 or 1 is passed over, as if the line were not there
                drums[(bank, program)] = value
            continue
        if low == "bankselmethod":
            # a value other than 0 to 3 reads as the default, 0
            method = int(value) if re.fullmatch(r"[0-3]", value) else 0

    def most_specific(table, bank, program):
        for at in ((bank, program), (bank, "*"), ("*", program), ("*", "*")):
            if at in table:
                return table[at]
        return None

    instruments = []
    kits = []
    for bank in patches:
        if bank == "*":
            msb = lsb = NONE
        else:
            msb = bank // 128 if method in (0, 1) else NONE
            lsb = bank % 128 if method in (0, 2) else NONE
        for program, patch in sorted(resolve_list(patch_lists, patches[bank]).items()):
            if most_specific(drums, bank, program) == "1":
                note_list = most_specific(keys, bank, program)
                names = resolve_list(note_lists, note_list) if note_list is not None else {}
                kits.append(Bank(program, patch, msb, lsb, sorted(names.items())))
            else:
                instruments.append(Bank(program, patch, msb, lsb))
    return Map(name, instruments), Map(name, kits)


def load_ins(module, data, chosen, codepage):
    parts, definitions = ins_definitions(decode_text(data, codepage))
    for name, lines in definitions:
        module.held.add(name)
        if chosen and name not in chosen:
            continue
        instruments, kits = ins_definition_maps(parts, name, lines)
        # the first definition converted names the module: one that gives no bank converts nothing
        if module.name is None and (instruments.banks or kits.banks):
            module.name = name
        module.instruments.append(instruments)
        module.drums.append(kits)


# ---------------------------------------------------------------------------------------------
# MIDNAM: devices, their channel name sets, banks and patches.


def midi_byte(text):
    if text is not None and re.fullmatch(r"\s*[0-9]+\s*", text) and int(text) <= 127:
        return int(text)
    return None


class OutOfRange(Exception):
    """A bank select value MIDI cannot send: what it stands in (a bank, a patch) is passed over."""


def bank_select(commands, msb, lsb, both):
    """The bank select of a MIDICommands element, ControlChange 0 for the MSB and 32 for the LSB,
    over the given one. A bank's own (`both`) is sent only when it gives both values; a patch's
    override each value it gives."""
    if commands is None:
        return msb, lsb
    given = {}
    for change in commands.findall("ControlChange"):
        control = midi_byte(change.get("Control"))
        if control in (0, 32):
            given[control] = change.get("Value")  # a later change of the same control wins
    for control, value in given.items():
        given[control] = midi_byte(value)
        if given[control] is None:
            raise OutOfRange()
    if both:
        if 0 in given and 32 in given:
            return given[0], given[32]
        return NONE, NONE
    return given.get(0, msb), given.get(32, lsb)


def note_names(note_list):
    names = {}
    for note in note_list.iter("Note"):
        number = midi_byte(note.get("Number"))
        name = note.get("Name") or ""
        if number is not None and name:
            names[number] = name  # a later note of the same key replaces the earlier one
    return sorted(names.items())


class MidnamFiles:
    """Every file given: a list is looked up in the file of what names it first (the device's
    for a bank, the patch list's for its patches), then across the others in the order given, the
    first list of a name first."""

    def __init__(self):
        self.roots = []
        self.lists = {}  # (id of a root, tag) -> {name: the first list of that name in it}

    def add(self, root):
        self.roots.append(root)
        for tag in ("PatchNameList", "NoteNameList"):
            named = {}
            for element in root.iter(tag):
                named.setdefault(element.get("Name"), element)
            self.lists[(id(root), tag)] = named

    def find(self, tag, name, own):
        """The list and the file that holds it."""
        for root in [own] + [r for r in self.roots if r is not own]:
            found = self.lists[(id(root), tag)].get(name)
            if found is not None:
                return found, root
        return None, None


def set_maps(files, root, channel_set):
    instruments = []
    kits = []
    set_notes = channel_set.find("UsesNoteNameList")
    for patch_bank in channel_set.findall("PatchBank"):
        try:
            msb, lsb = bank_select(patch_bank.find("MIDICommands"), NONE, NONE, True)
        except OutOfRange:
            continue
        patch_list, list_root = patch_bank.find("PatchNameList"), root
        if patch_list is None:
            used = patch_bank.find("UsesPatchNameList")
            if used is None:
                continue
            patch_list, list_root = files.find("PatchNameList", used.get("Name"), root)
            if patch_list is None:
                continue
        list_notes = patch_list.find("UsesNoteNameList")
        for patch in patch_list.findall("Patch"):
            name = patch.get("Name") or ""
            program = midi_byte(patch.get("ProgramChange"))
            patch_msb, patch_lsb = msb, lsb
            commands = patch.find("PatchMIDICommands")
            if commands is not None:
                change = commands.find("ProgramChange")
                if change is not None:
                    program = midi_byte(change.get("Number"))
                try:
                    patch_msb, patch_lsb = bank_select(commands, msb, lsb, False)
                except OutOfRange:
                    continue
            if not name or program is None:
                continue
            notes = None
            for uses, where in (
                (patch.find("UsesNoteNameList"), list_root),
                (list_notes, list_root),
                (set_notes, root),
            ):
                if uses is not None:
                    notes = uses
                    break
            if notes is None:
                instruments.append(Bank(program, name, patch_msb, patch_lsb))
                continue
            note_list = files.find("NoteNameList", notes.get("Name"), where)[0]
            keys = note_names(note_list) if note_list is not None else []
            kits.append(Bank(program, name, patch_msb, patch_lsb, keys))
    return instruments, kits


def load_midnam(module, files, root, chosen):
    for device in root.findall("MasterDeviceNames"):
        manufacturer = (device.findtext("Manufacturer") or "").strip()
        models = [(m.text or "").strip() for m in device.findall("Model")]
        model = models[0] if models else ""
        device_name = (manufacturer + " " + model).strip()
        module.held.add(device_name)
        if chosen and device_name not in chosen:
            continue
        # The sets that give a bank, each once: a set whose content repeats an earlier one's is
        # left out. A map is named after the model, and after its set too where the device gives
        # more than one.
        converted = []
        seen = []
        for channel_set in device.findall("ChannelNameSet"):
            instruments, kits = set_maps(files, root, channel_set)
            content = (
                [b.row() for b in Map("", instruments).banks],
                [b.row() for b in Map("", kits).banks],
            )
            if not (instruments or kits) or content in seen:
                continue
            seen.append(content)
            converted.append((channel_set.get("Name") or "", instruments, kits))
        for set_name, instruments, kits in converted:
            words = [model] + ([set_name] if len(converted) > 1 else [])
            module.instruments.append(Map(None, instruments, words))
            module.drums.append(Map(None, kits, words))
        # the first device that gives a bank names the module
        if module.name is None and converted:
            module.name = device_name


def expected_module(inputs, chosen, codepage):
    module = Module()
    files = MidnamFiles()
    contents = []
    for path in inputs:
        with open(path, "rb") as f:
            data = f.read()
        if re.search(rb"^\s*\[IMD\]", data, re.M | re.I):
            raise ValueError("%s: an imd file, which this checker does not read" % path)
        if is_midnam(data):
            # Lists are looked up across every file: all are read before any device is converted.
            root = parse_xml(data)[0]
            files.add(root)
            contents.append(root)
        else:
            contents.append(data)
    # Each file's maps, in the order given; the first file that names the module names it, and
    # the devices of MIDNAM files come after the rest, whose lists they may use.
    loaded = []
    for content in contents:
        one = Module()
        if isinstance(content, bytes):
            load_ins(one, content, chosen, codepage)
        else:
            load_midnam(one, files, content, chosen)
        loaded.append((not isinstance(content, bytes), one))
        module.held |= one.held
    for _, one in loaded:
        module.name = one.name if module.name is None else module.name
    for midnam, one in sorted(loaded, key=lambda pair: pair[0]):
        module.instruments += one.instruments
        module.drums += one.drums
    return module


def is_midnam(data):
    head = data[:4096].lstrip(codecs.BOM_UTF8)
    return b"<MIDINameDocument" in head or "<MIDINameDocument".encode("utf-16-le") in head


# ---------------------------------------------------------------------------------------------
# The module file mapweld wrote.


def written_module(path):
    with open(path, "rb") as f:
        data = f.read()
    root, codec = parse_xml(data)
    module = Module()
    module.name = root.get("Name")
    module.codec = codec
    module.pc_names = []
    for list_tag, maps in (("InstrumentList", module.instruments), ("DrumSetList", module.drums)):
        for element in root.findall(list_tag + "/Map"):
            banks = []
            for pc in element.findall("PC"):
                program = int(pc.get("PC")) - 1
                first = pc.find("Bank")
                if first is not None and pc.get("Name") != first.get("Name"):
                    module.pc_names.append(
                        "PC %d of %r is named %r, its first bank %r"
                        % (program + 1, element.get("Name"), pc.get("Name"), first.get("Name"))
                    )
                for bank in pc.findall("Bank"):

                    def sel(attribute):
                        value = bank.get(attribute)
                        return NONE if value is None or int(value) == 255 else int(value)

                    keys = [(int(t.get("Key")), t.get("Name")) for t in bank.findall("Tone")]
                    banks.append(Bank(program, bank.get("Name"), sel("MSB"), sel("LSB"), keys))
            maps.append(Map(element.get("Name"), banks))
    return module


# ---------------------------------------------------------------------------------------------
# The comparison.


def as_written(text, codec):
    """A name as the module's encoding carries it: characters it lacks become "?", and the XML
    parser reads tabs and line ends in attributes as spaces."""
    text = text.encode(codec, errors="replace").decode(codec)
    return re.sub(r"[\t\r\n]", " ", text)


def merged(maps):
    by_name = {}
    for one in maps:
        key = tuple(one.words) if one.words is not None else one.name
        if key in by_name:
            first = by_name[key]
            first.banks = sorted(first.banks + one.banks, key=lambda b: b.program)
        else:
            by_name[key] = one
    return list(by_name.values())


def differences(expected, written):
    found = []
    codec = written.codec
    # A map that holds no bank is not written: the rules give each definition and each channel
    # name set both maps, and the program leaves out the one that would stay empty. Maps of one
    # name are one map, as the module holds them, where the first of them stands.
    expected.instruments = merged([m for m in expected.instruments if m.banks])
    expected.drums = merged([m for m in expected.drums if m.banks])
    if written.name != as_written(expected.name or "", codec):
        found.append("module name %r, expected %r" % (written.name, expected.name))
    found.extend(written.pc_names)
    for kind, want_maps, have_maps in (
        ("instrument", expected.instruments, written.instruments),
        ("drum set", expected.drums, written.drums),
    ):
        if len(want_maps) != len(have_maps):
            found.append(
                "%d %s maps (%s), expected %d"
                % (len(have_maps), kind, ", ".join(repr(m.name) for m in have_maps), len(want_maps))
            )
        for index, (want, have) in enumerate(zip(want_maps, have_maps)):
            words = want.words
            if words is None:
                if have.name != as_written(want.name, codec):
                    found.append(
                        "%s map %d named %r, expected %r" % (kind, index + 1, have.name, want.name)
                    )
            else:
                missing = [w for w in words if as_written(w, codec) not in have.name]
                if missing:
                    found.append(
                        "%s map %d named %r, without %r" % (kind, index + 1, have.name, missing)
                    )
            want_rows = [b.row(lambda name: as_written(name, codec)) for b in want.banks]
            have_rows = [b.row() for b in have.banks]
            if want_rows != have_rows:
                found.append(
                    "%s map %r: %s" % (kind, have.name, first_difference(want_rows, have_rows))
                )
    return found


def first_difference(want, have):
    for index, (w, h) in enumerate(zip(want, have)):
        if w != h:
            return "bank %d is %s, expected %s" % (index + 1, h, w)
    if len(want) > len(have):
        return "%d banks, expected %d; the first missing is %s" % (
            len(have),
            len(want),
            want[len(have)],
        )
    return "%d banks, expected %d; the first extra is %s" % (len(have), len(want), have[len(want)])


def gives_a_bank(module):
    return any(m.banks for m in module.instruments + module.drums)


def check(module_path, inputs, chosen, codepage):
    """The differences found, an empty list when the module is what the rules give."""
    expected = expected_module(inputs, chosen, codepage)
    # a name that no definition or device has fails the run, with the reason
    unheld = [name for name in chosen if name not in expected.held]
    if module_path == "-":
        if gives_a_bank(expected) and not unheld:
            return ["mapweld wrote nothing, but the inputs give banks"]
        return []
    if unheld:
        return ["mapweld wrote a module, but no input holds %r" % unheld]
    return differences(expected, written_module(module_path))


def parse_arguments(arguments):
    chosen = []
    codepage = None
    rest = []
    index = 0
    while index < len(arguments):
        argument = arguments[index]
        if argument.startswith("--instrument="):
            chosen.append(argument[len("--instrument=") :])
        elif argument == "--instrument" and index + 1 < len(arguments):
            index += 1
            chosen.append(arguments[index])
        elif argument.startswith("--codepage="):
            codepage = int(argument[len("--codepage=") :])
        elif argument == "--codepage" and index + 1 < len(arguments):
            index += 1
            codepage = int(arguments[index])
        else:
            rest.append(argument)
        index += 1
    return chosen, codepage, rest


def main(arguments):
    checks = []
    if len(arguments) == 2 and arguments[0] == "--jobs":
        with open(arguments[1], encoding="utf-8", errors="surrogateescape") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if fields and fields[0]:
                    checks.append(fields)
    elif len(parse_arguments(arguments)[2]) >= 2:
        checks.append(arguments)
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = 0
    for fields in checks:
        chosen, codepage, rest = parse_arguments(fields)
        if len(rest) < 2:
            print("check without a module and an input: %r" % fields, file=sys.stderr)
            return 2
        try:
            found = check(rest[0], rest[1:], chosen, codepage)
        except (OSError, ValueError, ET.ParseError) as error:
            found = ["cannot be checked: %s" % error]
        if found:
            failed += 1
            print("MISMATCH %s (from %s)" % (rest[0], " ".join(rest[1:])))
            for line in found[:8]:
                print("  " + line)
            if len(found) > 8:
                print("  and %d more" % (len(found) - 8))
    passed = len(checks) - failed
    print("independent check: %d of %d modules as the rules give" % (passed, len(checks)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
