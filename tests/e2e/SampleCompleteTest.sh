#!/usr/bin/env bash
# The sample as it ships: every key the program's forms look up has a row with text in every
# language and no row is left that no key asks for (orvane-langdb check --keys: no warning), and
# every translation fits its control (orvane-gallery --check-fit --all-languages --strict).
# Usage: SampleCompleteTest.sh BIN_DIR
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

"$bin/orvane-gallery" --keys "$work/keys.csv" 2>/dev/null || fail "orvane-gallery --keys: status $?"
"$bin/orvane-langdb" check "$bin/languages.mdb" --keys "$work/keys.csv" --json >"$work/check.json" 2>"$work/check.err"
status=$?
# The counts the report carries, whatever the layout of its lists.
read -r usable warnings keys < <(python3 -c '
import json, sys
report = json.load(open(sys.argv[1]))
print(report["usable"], report["warnings"], report["keys"]["count"])' "$work/check.json" 2>/dev/null)
if [ "$status" = 0 ] && [ "${usable:-}" = True ] && [ "${warnings:-}" = 0 ] && [ "${keys:-0}" -gt 200 ]; then
  pass "check --keys: $keys keys, no missing key, no unused row, no other warning"
else
  fail "check --keys: status $status, usable ${usable:-?}, ${warnings:-?} warnings: $(cat "$work/check.err")
$("$bin/orvane-langdb" check "$bin/languages.mdb" --keys "$work/keys.csv" | sed -n '/^Keys/,$p')"
fi

"$bin/orvane-gallery" "$bin/languages.mdb" --check-fit --all-languages --strict >"$work/fit.txt" 2>"$work/fit.err"
status=$?
languages=$(grep -c '^frmMain [A-Z_]*: [0-9]* cut$' "$work/fit.err")
if [ "$status" = 0 ] && [ ! -s "$work/fit.txt" ] && [ "$languages" = 7 ]; then
  pass "check-fit: nothing cut in the $languages languages"
else
  fail "check-fit --all-languages --strict: status $status, $languages languages: $(cat "$work/fit.txt")"
fi

[ "$failures" = 0 ] && echo "the sample is complete and fits"
exit "$failures"
