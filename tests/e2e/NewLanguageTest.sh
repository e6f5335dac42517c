#!/usr/bin/env bash
# A new language from start to finish with gettext's own tools: add-language makes the ITALIAN column,
# msginit starts it.po from the exported template, msgen and msgfilter stand in for the translator, and
# import brings every text into the new column, which builds. A file that names no language comes in
# with --language only.
# Usage: NewLanguageTest.sh BIN_DIR LANGUAGE_SOURCES
set -uo pipefail
bin=$1
sources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
langdb() { "$bin/orvane-langdb" "$@"; }

cp -r "$sources" "$work/src"
langdb export "$work/src" ENGLISH_US "$work/orvane.pot" --template 2>/dev/null || fail "export --template: status $?"

# Before add-language, import names the column the sources lack.
msginit --no-translator --locale=it --input="$work/orvane.pot" --output-file="$work/it.po" 2>/dev/null ||
  fail "msginit: status $?"
langdb import "$work/src" ITALIAN "$work/it.po" 2>"$work/err"
[ "$?" = 1 ] && grep -q "ITALIAN is not a language column of MessageStrings.csv; orvane-langdb add-language adds one" "$work/err" &&
  pass "import into a missing column says so" || fail "import before add-language: $(cat "$work/err")"

langdb add-language "$work/src" ITALIAN --language it 2>"$work/err" || fail "add-language: status $?: $(cat "$work/err")"
[ -d "$work/src/resources/ITALIAN" ] && pass "resource folder made" || fail "no resources/ITALIAN"
for f in MessageStrings FormStrings ResourceFiles; do
  # Only the header and each row's end change: the same file with ",ITALIAN" and "," taken off again.
  sed 's/,$//; s/,ITALIAN$//' "$work/src/$f.csv" | cmp -s - "$sources/$f.csv" ||
    fail "$f.csv: more changed than the new column"
done
grep -qx '17,ITALIAN' "$work/src/Languages.csv" && pass "Languages row 17" || fail "Languages: $(tail -n 2 "$work/src/Languages.csv")"

# The translator's work: every English text copied and marked.
msgen "$work/it.po" | msgfilter --keep-header -o "$work/it-done.po" sed -e 's/^/[it] /' 2>/dev/null ||
  fail "msgen/msgfilter: status $?"
langdb import "$work/src" ITALIAN "$work/it-done.po" 2>"$work/err" || fail "import: status $?: $(cat "$work/err")"
langdb build "$work/src" "$work/it.mdb" >/dev/null 2>&1 || fail "build after import: status $?"
langdb query "$work/it.mdb" "select ITALIAN from MessageStrings where StringID = 207" >"$work/q.json"
grep -qF '"[it] No search criteria have been entered."' "$work/q.json" && pass "translation imported and built" ||
  fail "query: $(cat "$work/q.json")"

# The same file without its Language line: refused, then taken for the --language given (--theirs: the
# file is not one export wrote, so its changes to translated cells are conflicts otherwise).
sed -e '/^"Language: /d' -e 's/\[it\] /[it2] /' "$work/it-done.po" >"$work/nolang.po"
langdb import "$work/src" ITALIAN "$work/nolang.po" 2>"$work/err"
[ "$?" = 1 ] && grep -q "the file names no language .*give it with --language (e.g. --language it)" "$work/err" &&
  pass "a file naming no language needs --language" || fail "no Language: $(cat "$work/err")"
langdb import "$work/src" ITALIAN "$work/nolang.po" --language it --theirs 2>"$work/err" ||
  fail "import --language it: status $?: $(cat "$work/err")"
grep -q '^208,.*,"\?\[it2\] No match found\."\?$' "$work/src/MessageStrings.csv" && pass "--language honoured" ||
  fail "after --language: $(grep '^208,' "$work/src/MessageStrings.csv")"

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
