#!/usr/bin/env bash
# Converts real instrument definitions with the built mapweld: the .ins files of GM, GS and XG
# sound modules and the MIDNAM files of several hundred devices that Debian ships as data of other
# packages (vmpk, kmetronome, ardour-data). The packages are fetched with `apt-get download` into
# a temporary folder and unpacked there with `dpkg-deb -x`: nothing is installed, nothing is kept.
# Every module is checked by xmllint and by the independent checker of tests/independent.
#
#   scripts/check-real-files.sh [MAPWELD]      (default: build/mapweld)
#
# Each .ins file converts whole, and each of its definitions alone (--instrument). Each MIDNAM
# device file converts with the expansion files that declare they extend one of its models, of the
# same maker, beside it; an expansion file that extends no device here converts alone and must
# fail with its clear message. A device file that gives no bank (only controller names, only
# unnamed patches) must fail with its clear message too, and the checker confirms it gives none.
# Exit status 1 on any crash, any other failure, any ill-formed module or any checker mismatch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mapweld=$(realpath "${1:-$root/build/mapweld}")
checker="$root/tests/independent/check_module.py"
packages="vmpk kmetronome ardour-data"
fail() {
  echo "check-real-files: $*" >&2
  exit 1
}

for tool in apt-get dpkg-deb xmllint python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -x "$mapweld" ] || fail "$mapweld is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work" # apt-get hands the download to its own user
cd "$work"
if ! apt-get download $packages >download.log 2>&1; then
  cat download.log >&2
  fail "apt-get download $packages failed"
fi
for deb in *.deb; do dpkg-deb -x "$deb" files; done
ins_files=$(find files -name '*.ins' | sort)
midnam_dir=$(dirname "$(find files -name '*.midnam' | head -n 1)")
[ -n "$ins_files" ] && [ -d "$midnam_dir" ] || fail "the packages hold no .ins or MIDNAM files"

# The conversions, one a line, tab-separated: a label, the reason it must fail or "-" when it must
# write a module, then mapweld's arguments.
{
  for ins in $ins_files; do
    printf '%s\t-\t%s\n' "$(basename "$ins")" "$ins"
    "$mapweld" --list "$ins" | sed -n 's/^  "\(.*\)": .*/\1/p' | while IFS= read -r definition; do
      printf '%s\t-\t--instrument=%s\t%s\n' "$(basename "$ins"): $definition" "$definition" "$ins"
    done
  done
  python3 - "$midnam_dir" <<'EOF'
import glob, os, sys, xml.etree.ElementTree as ET

devices, expansions = [], []
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.midnam"))):
    root = ET.parse(path).getroot()
    masters = root.findall("MasterDeviceNames")
    extending = root.findall("ExtendingDeviceNames")
    models = lambda e: {(e.findtext("Manufacturer") or "", (m.text or "").strip())
                        for m in e.findall("Model")}
    if masters:
        devices.append((path, set().union(*map(models, masters)), root))
    elif extending:
        expansions.append((path, set().union(*map(models, extending))))
paired = set()
for path, extended, root in devices:
    beside = [e for e, models in expansions if models & extended]
    paired.update(beside)
    patches = root.findall(".//Patch")
    if not patches:
        reason = "only controller names, no patch"
    elif not any(p.get("Name") for p in patches):
        reason = "only unnamed patches"
    elif not any(b.find("PatchNameList") is not None or b.find("UsesPatchNameList") is not None
                 for b in root.iter("PatchBank")):
        reason = "patch lists that no bank uses"
    else:
        reason = "-"
    print("\t".join([os.path.basename(path), reason, path] + beside))
for path, extended in expansions:
    if path not in paired:
        print("\t".join([os.path.basename(path), "an expansion of no device given", path]))
EOF
} >plan

: >jobs
declare -A failed_because=()
conversions=0 converted=0 no_bank=0 failed=0 crashed=0 ill_formed=0
while IFS=$'\t' read -r -a fields; do
  label=${fields[0]} must_fail=${fields[1]} args=("${fields[@]:2}")
  conversions=$((conversions + 1))
  out="$work/modules/$conversions.xml"
  mkdir -p "$work/modules"
  status=0
  "$mapweld" --force -o "$out" "${args[@]}" >/dev/null 2>"$work/stderr" || status=$?
  if [ "$status" -eq 0 ]; then
    if ! xmllint --noout "$out" 2>"$work/xmllint"; then
      ill_formed=$((ill_formed + 1))
      echo "ILL-FORMED $label: $(head -n 1 "$work/xmllint")"
    fi
    if [ "$must_fail" != - ]; then
      failed=$((failed + 1))
      echo "CONVERTED, BUT SHOULD NOT: $label ($must_fail)"
    fi
    converted=$((converted + 1))
    (IFS=$'\t'; echo "$out"$'\t'"${args[*]}") >>jobs
  elif [ "$status" -eq 1 ] && [ "$must_fail" != - ] &&
    grep -q 'give no bank\|give the device.s own file too' "$work/stderr"; then
    no_bank=$((no_bank + 1))
    failed_because[$must_fail]=$((${failed_because[$must_fail]:-0} + 1))
    (IFS=$'\t'; echo "-"$'\t'"${args[*]}") >>jobs
  elif [ "$status" -gt 2 ]; then
    crashed=$((crashed + 1))
    echo "CRASHED $label: status $status: $(tail -n 1 "$work/stderr")"
  else
    failed=$((failed + 1))
    echo "FAILED $label: status $status: $(grep -v '読み込み' "$work/stderr" | head -n 1)"
  fi
done <plan

check_status=0
python3 "$checker" --jobs jobs >checked || check_status=$?
grep -v '^independent check' checked || true

ins_count=$(echo "$ins_files" | wc -l)
definitions=$(grep -c $'^[^\t]*: ' plan || true)
midnam_count=$(find "$midnam_dir" -name '*.midnam' | wc -l)
devices=$(cat "$midnam_dir"/*.midnam | grep -c '<MasterDeviceNames' || true)
expansions_given=$(awk -F'\t' 'NF > 3 { n += NF - 3 } END { print n + 0 }' plan)
echo
echo "real files: $ins_count .ins files ($definitions definitions)," \
  "$midnam_count MIDNAM files ($devices devices)"
echo "conversions: $conversions (each .ins whole and each definition alone; each device with the" \
  "expansion files of its models beside it, $expansions_given given in all)"
well_formed=yes
[ "$ill_formed" -eq 0 ] || well_formed="no, $ill_formed not"
echo "converted: $converted, every module well-formed: $well_formed"
PYTHONDONTWRITEBYTECODE=1 python3 - "$work/modules" "$(dirname "$checker")" <<'EOF'
import glob, os, sys

sys.path.insert(0, sys.argv[2])
from check_module import parse_xml  # reads the module in the encoding it declares

maps = instruments = kits = keys = 0
for path in glob.glob(os.path.join(sys.argv[1], "*.xml")):
    with open(path, "rb") as f:
        root = parse_xml(f.read())[0]
    maps += len(root.findall("*/Map"))
    instruments += len(root.findall("InstrumentList/Map/PC/Bank"))
    kits += len(root.findall("DrumSetList/Map/PC/Bank"))
    keys += len(root.findall("DrumSetList/Map/PC/Bank/Tone"))
print("  holding %d maps, %d instrument banks, %d drum sets, %d named keys"
      % (maps, instruments, kits, keys))
EOF
echo "gave no bank, said so as they should: $no_bank"
for reason in "${!failed_because[@]}"; do echo "  ${failed_because[$reason]}: $reason"; done
echo "failed otherwise: $failed, crashed: $crashed"
tail -n 1 checked
[ "$crashed" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$ill_formed" -eq 0 ] && [ "$check_status" -eq 0 ]
