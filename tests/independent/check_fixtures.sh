#!/usr/bin/env bash
# Converts the .ins and MIDNAM fixtures of our suites, the examples and the cases beside this
# script with the built mapweld, checks each module with xmllint, and hands all of them to the
# independent checker. A conversion that fails must fail with status 1, and the checker then
# confirms that its inputs give no bank.
#
#   check_fixtures.sh MAPWELD SOURCE_FOLDER [GENERATED]
#
# GENERATED (default 100) is the number of seeded random .ins files and MIDNAM pairs added.
set -euo pipefail
mapweld=$(realpath "$1")
source=$(realpath "$2")
generated=${3:-100}
here="$source/tests/independent"
cases="$here/cases"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One conversion a line, mapweld's arguments separated by tabs.
{
  for file in "$cases"/*.ins "$cases"/shift-jis.midnam "$cases"/edges.midnam \
    "$source"/examples/*.ins "$source"/examples/*.midnam "$source"/tests/fixtures/explain/*.ins \
    "$source"/fuzz/corpus/ins_fuzz/*; do
    [ -f "$file" ] && echo "$file"
  done
  # a device with the expansion its banks name, and the expansion alone, which gives no bank
  printf '%s\t%s\n' "$cases/device.midnam" "$cases/card.midnam"
  echo "$cases/card.midnam"
  # a bank naming a list of another file, whose note list is looked up there first
  printf '%s\t%s\n' "$cases/lookups.midnam" "$cases/lookups-lists.midnam"
  # an expansion's list of the same name as the device's own, given before the device's file
  printf '%s\t%s\n' "$cases/shadowing.midnam" "$cases/edges.midnam"
  # definitions chosen by name, and files of both formats merged in order
  printf '%s\t%s\n' "--instrument=Sample GM Drums" "$source/examples/sample-gm.ins"
  printf '%s\t%s\t%s\n' "--instrument=Msb Only" "--instrument=Both" "$cases/banks.ins"
  printf '%s\t%s\n' "--instrument=Acme Edge 2" "$cases/edges.midnam"
  printf '%s\t%s\n' "--codepage=1252" "$cases/western.ins"
  printf '%s\t%s\t%s\n' "$cases/drums.ins" "$cases/device.midnam" "$cases/card.midnam"
  printf '%s\t%s\n' "$cases/shift-jis.ins" "$cases/shift-jis.midnam"
  printf '%s\t%s\n' "$cases/shift-jis.midnam" "$cases/shift-jis.ins"
  # seeded random files of the formats' pieces: each .ins alone, each MIDNAM pair together, and
  # every fourth .ins between the two files of a pair
  mkdir "$work/generated"
  python3 "$here/generate.py" "$work/generated" "$generated"
  for n in $(seq 1 "$generated"); do
    ins="$work/generated/ins-$n.ins" a="$work/generated/midnam-$n-a.midnam"
    b="$work/generated/midnam-$n-b.midnam"
    echo "$ins"
    printf '%s\t%s\n' "$a" "$b"
    [ $((n % 4)) -ne 0 ] || printf '%s\t%s\t%s\n' "$a" "$ins" "$b"
    [ $((n % 5)) -ne 0 ] || printf '%s\t%s\t%s\t%s\n' "--instrument=Definition 1" \
      "--instrument=Acme M0" "$ins" "$a"
  done
} >"$work/plan"

: >"$work/jobs"
bad=0 n=0
while IFS=$'\t' read -r -a args; do
  n=$((n + 1))
  out="$work/$n.xml"
  status=0
  "$mapweld" --force -o "$out" "${args[@]}" >/dev/null 2>"$work/stderr" || status=$?
  if [ "$status" -eq 0 ]; then
    xmllint --noout "$out" || { echo "ill-formed module from ${args[*]}"; bad=1; }
    (IFS=$'\t'; echo "$out"$'\t'"${args[*]}") >>"$work/jobs"
  elif [ "$status" -eq 1 ]; then
    (IFS=$'\t'; echo "-"$'\t'"${args[*]}") >>"$work/jobs"
  else
    echo "status $status from ${args[*]}: $(cat "$work/stderr")"
    bad=1
  fi
done <"$work/plan"
python3 "$here/check_module.py" --jobs "$work/jobs" || bad=1

# The checker itself: a module that is not what its input gives, one bank select changed, and
# inputs that give banks where no module was written, must be told.
banks_module=$(sed -n 's/\t.*banks.ins$//p' "$work/jobs" | head -n 1)
sed 's/LSB="2" MSB="1"/LSB="2" MSB="0"/' "$banks_module" >"$work/changed.xml"
for wrong in "$work/changed.xml"$'\t'"$cases/banks.ins" "-"$'\t'"$cases/banks.ins"; do
  echo "$wrong" >"$work/wrong"
  if python3 "$here/check_module.py" --jobs "$work/wrong" >"$work/told"; then
    echo "the checker passed a wrong module: ${wrong//$'\t'/ }"
    bad=1
  fi
done
exit "$bad"
