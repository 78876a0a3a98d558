#!/usr/bin/env python3
"""Writes seeded random .ins files and pairs of MIDNAM files, built from the formats' pieces with
the edge cases in them (lists named twice, missing lists, bare-number lists, BasedOn cycles, "*"
rules, bank select values out of range, unnamed and out-of-range patches, note lists far and
near), for the independent check to compare with what mapweld makes of them.

  generate.py FOLDER COUNT

FOLDER gets ins-N.ins and midnam-N-a.midnam, midnam-N-b.midnam for N from 1 to COUNT; the same
COUNT gives the same files.
"""

import os
import random
import sys

NAMES = ["A", "B", "C", "Kit [1]", "K;1"]


def ins_file(r):
    lines = []

    def one_list():
        lines.append("[%s]" % r.choice(NAMES))
        if r.random() < 0.4:
            lines.append("BasedOn=%s" % r.choice(NAMES + ["0..127", "Nowhere"]))
        for _ in range(r.randint(0, 5)):
            key = r.choice(["0", "1", "2", "3", "35", "36", "127", "128", "x"])
            value = r.choice(["", "P%d" % r.randint(0, 9), " Spaced ", "[9] X;y"])
            lines.append("%s=%s" % (key, value))

    lines.append(".Patch Names")
    for _ in range(r.randint(0, 4)):
        one_list()
    if r.random() < 0.7:
        lines.append(".Note Names")
        for _ in range(r.randint(0, 3)):
            one_list()
    if r.random() < 0.3:
        lines += ["; a comment", ".Controller Names", "[A]", "1=Modulation"]
    lines.append(".Instrument Definitions")
    bank = lambda: r.choice(["*", "0", "1", "128", "130", "16383", "16384", "x"])
    program = lambda: r.choice(["*", "0", "1", "2", "36", "127", "128"])
    for _ in range(r.randint(1, 3)):
        lines.append("[Definition %d]" % r.randint(0, 3))
        for _ in range(r.randint(0, 8)):
            c = r.random()
            if c < 0.35:
                used = r.choice(NAMES + ["0..127", "1..128", "Nowhere"])
                lines.append("Patch[%s]=%s" % (bank(), used))
            elif c < 0.6:
                used = r.choice(NAMES + ["0..127", "Nowhere"])
                lines.append("Key[%s,%s]=%s" % (bank(), program(), used))
            elif c < 0.85:
                lines.append("Drum[%s,%s]=%s" % (bank(), program(), r.choice(["0", "1", "2", ""])))
            else:
                lines.append("BankSelMethod=%s" % r.choice(["0", "1", "2", "3", "4", "x"]))
    return "\r\n".join(lines) + "\r\n"


def midnam_file(r):
    patch_lists = ["L1", "L2", "L3"]
    note_lists = ["N1", "N2", "N3"]

    def commands(tag):
        text = ""
        for _ in range(r.randint(0, 3)):
            control = r.choice(["0", "32", "7"])
            value = r.choice(["0", "1", "5", "127", "128", "x"])
            text += '<ControlChange Control="%s" Value="%s"/>' % (control, value)
        if tag == "PatchMIDICommands" and r.random() < 0.5:
            text += '<ProgramChange Number="%s"/>' % r.choice(["0", "3", "127", "128"])
        return "<%s>%s</%s>" % (tag, text, tag)

    def uses_notes():
        if r.random() < 0.3:
            return '<UsesNoteNameList Name="%s"/>' % r.choice(note_lists + ["Nowhere"])
        return ""

    def patches():
        text = ""
        for _ in range(r.randint(0, 4)):
            program = ""
            if r.random() < 0.85:
                program = ' ProgramChange="%s"' % r.choice(["0", "1", "2", "127", "128", "x"])
            inner = (commands("PatchMIDICommands") if r.random() < 0.3 else "") + uses_notes()
            name = r.choice(["P1", "P2", "", "Amp &amp; &quot;q&quot;"])
            text += '<Patch Number="1" Name="%s"%s>%s</Patch>' % (name, program, inner)
        return text

    def patch_list(named):
        name = ' Name="%s"' % r.choice(patch_lists) if named else ""
        return "<PatchNameList%s>%s%s</PatchNameList>" % (name, uses_notes(), patches())

    def note_list():
        text = ""
        for _ in range(r.randint(0, 4)):
            number = r.choice(["35", "36", "127", "128"])
            note = '<Note Number="%s" Name="%s"/>' % (number, r.choice(["K", "S", ""]))
            text += '<NoteGroup Name="G">%s</NoteGroup>' % note if r.random() < 0.3 else note
        return '<NoteNameList Name="%s">%s</NoteNameList>' % (r.choice(note_lists), text)

    def device(master):
        tag = "MasterDeviceNames" if master else "ExtendingDeviceNames"
        text = "<%s><Manufacturer>Acme</Manufacturer><Model>M%d</Model>" % (tag, r.randint(0, 2))
        if master:
            for _ in range(r.randint(0, 3)):
                text += '<ChannelNameSet Name="S%d">%s' % (r.randint(0, 2), uses_notes())
                for _ in range(r.randint(0, 3)):
                    text += '<PatchBank Name="B">'
                    text += commands("MIDICommands") if r.random() < 0.7 else ""
                    if r.random() < 0.4:
                        text += patch_list(False)
                    else:
                        used = r.choice(patch_lists + ["Nowhere"])
                        text += '<UsesPatchNameList Name="%s"/>' % used
                    text += "</PatchBank>"
                text += "</ChannelNameSet>"
        for _ in range(r.randint(0, 3)):
            text += patch_list(True)
        for _ in range(r.randint(0, 2)):
            text += note_list()
        return text + "</%s>" % tag

    body = "".join(device(r.random() < 0.8) for _ in range(r.randint(1, 2)))
    return '<?xml version="1.0" encoding="UTF-8"?>\n<MIDINameDocument>%s</MIDINameDocument>\n' % body


def main(folder, count):
    for n in range(1, count + 1):
        r = random.Random(n)
        with open(os.path.join(folder, "ins-%d.ins" % n), "w", newline="") as f:
            f.write(ins_file(r))
        for part in ("a", "b"):
            with open(os.path.join(folder, "midnam-%d-%s.midnam" % (n, part)), "w") as f:
                f.write(midnam_file(r))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1], int(sys.argv[2]))
