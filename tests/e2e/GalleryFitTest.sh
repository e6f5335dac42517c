#!/usr/bin/env bash
# The gallery's fit check without a display: a pseudo-localised database, whose texts are longer
# than the English ones, has texts cut and fails --strict; the sample in English is checked with
# the status it truly has, and the report format and JSON are read back. A column or database the
# check cannot read ends it with status 2.
# Usage: GalleryFitTest.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

cp -r "$src/data/languages" "$work/sources"
"$bin/orvane-langdb" pseudo "$work/sources" PSEUDO >/dev/null || fail "pseudo ended with status $?"
"$bin/orvane-langdb" build "$work/sources" "$work/pseudo.mdb" >/dev/null || fail "build ended with status $?"

gallery() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/orvane-gallery" "$@"; }

gallery "$work/pseudo.mdb" --check-fit --strict --language-column PSEUDO >"$work/pseudo.txt" 2>"$work/pseudo.err"
status=$?
[ "$status" = 1 ] && pass "pseudo texts cut: status 1" || fail "pseudo: status $status: $(cat "$work/pseudo.err")"
grep -qE '^[A-Za-z]+ PSEUDO: T[A-Za-z]+ [A-Za-z0-9]+ [a-z0-9 ]+: needs [0-9]+ px, has -?[0-9]+: .*\[' "$work/pseudo.txt" &&
  pass "a cut pseudo text reported" || fail "no cut text reported: $(head -n 5 "$work/pseudo.txt")"
[ "$(grep -c '^[A-Za-z]* PSEUDO: [0-9]* cut$' "$work/pseudo.err")" = 5 ] && pass "a progress line per form" ||
  fail "progress: $(cat "$work/pseudo.err")"

# Without --strict the same findings, and status 0; as JSON one object per line of the text report.
gallery "$work/pseudo.mdb" --check-fit --json --language-column PSEUDO >"$work/pseudo.json" 2>/dev/null ||
  fail "--json without --strict: status $?"
python3 - "$work/pseudo.json" "$(wc -l <"$work/pseudo.txt")" <<'PY' && pass "JSON findings" || fail "JSON findings"
import json, sys
findings = json.load(open(sys.argv[1]))
assert len(findings) == int(sys.argv[2]), (len(findings), sys.argv[2])
assert all(f["needed"] > f["available"] and f["language"] == "PSEUDO" for f in findings)
assert set(findings[0]) == {"form", "component", "class", "place", "language", "text", "needed", "available"}
PY

# A check that cannot read what it was asked to check fails with status 2 and says why, instead of
# reporting nothing cut: a column the database lacks, a CSV source given as the database.
gallery "$work/pseudo.mdb" --check-fit --strict --language-column ITALIAN >"$work/none.txt" 2>"$work/none.err"
status=$?
[ "$status" = 2 ] && [ ! -s "$work/none.txt" ] &&
  grep -q "pseudo.mdb has no language column ITALIAN in FormStrings; it has ENGLISH_US, .*PSEUDO" "$work/none.err" &&
  pass "a column the database lacks: status 2" || fail "ITALIAN: status $status: $(cat "$work/none.txt" "$work/none.err")"
gallery "$work/sources/FormStrings.csv" --check-fit --strict --language-column FRENCH >"$work/csv.txt" 2>"$work/csv.err"
status=$?
[ "$status" = 2 ] && [ ! -s "$work/csv.txt" ] &&
  grep -q "cannot read the language columns of $work/sources/FormStrings.csv: .*FormStrings.csv is not an Access database" "$work/csv.err" &&
  pass "a CSV given as the database: status 2" || fail "CSV: status $status: $(cat "$work/csv.txt" "$work/csv.err")"

# The sample in English: the status says whether anything is cut, and agrees with the report.
gallery --check-fit --strict >"$work/english.txt" 2>/dev/null
status=$?
if [ -s "$work/english.txt" ]; then expected=1; else expected=0; fi
[ "$status" = "$expected" ] && pass "English sample: status $status, $(wc -l <"$work/english.txt") cut" ||
  fail "English sample: status $status with $(wc -l <"$work/english.txt") texts cut"

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
