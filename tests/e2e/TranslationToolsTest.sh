#!/usr/bin/env bash
# What orvane-langdb export writes, read by tools no one here wrote, and what they give back imported:
# gettext's msgfmt --check, Python's polib against the CSV sources themselves, translate-toolkit's
# po2xliff and xliff2po, Qt's lconvert and lrelease. Then the same loop on a generated source of
# 100,000 rows (ORVANE_GENERATED_ROWS sets another number). Every XLIFF written is checked against the
# XLIFF 1.2 strict schema (xmllint). A second round checks that what export records survives each tool.
# Usage: TranslationToolsTest.sh BIN_DIR SOURCE_DIR SCHEMA_DIR
set -uo pipefail
bin=$1
sample=$2
schema=$3/xliff-core-1.2-strict.xsd
langdb=$bin/orvane-langdb
# Debian's python3, where python3-polib and translate-toolkit live, whatever python3 is first in PATH.
python=/usr/bin/python3
lconvert=/usr/lib/qt6/bin/lconvert
lrelease=/usr/lib/qt6/bin/lrelease
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

for tool in msgfmt msgmerge xmllint po2xliff xliff2po "$lconvert" "$lrelease" "$python"; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
[ -f "$schema" ] || { echo "FAIL: $schema is missing (scripts/readers.sh unpacks it)"; exit 1; }
valid() { xmllint --noout --schema "$schema" "$1" 2>"$work/xmllint.log" || { head -n 3 "$work/xmllint.log"; return 1; }; }

# Every MessageStrings and FormStrings row of SOURCE_DIR whose key is new, compared with the entries
# polib reads from PO: the same context, source and translation, NULL as untranslated.
cat >"$work/compare.py" <<'PY'
import csv, sys, polib
folder, column, po_file = sys.argv[1:4]
check_targets = len(sys.argv) < 5 or sys.argv[4] != "--sources-only"
expected = {}
def rows(name):
    with open(f"{folder}/{name}", newline="", encoding="utf-8-sig") as f:
        reader = csv.reader(f)
        header = next(reader)
        for row in reader:
            yield header, row
seen = set()
for header, row in rows("MessageStrings.csv"):
    key = f"MessageStrings|{int(row[0])}"
    if key in seen: continue
    seen.add(key)
    expected[key] = (row[header.index("ENGLISH_US")], row[header.index(column)])
for header, row in rows("FormStrings.csv"):
    key = "|".join(row[:3])
    if key.lower() in seen: continue
    seen.add(key.lower())
    expected[key] = (row[header.index("ENGLISH_US")], row[header.index(column)])
po = polib.pofile(po_file)
got = {e.msgctxt: (e.msgid, e.msgstr) for e in po if not e.obsolete}
problems = [k for k in expected if k not in got]
problems += [k for k in got if k not in expected]
for k, (source, target) in expected.items():
    if k in got and (got[k][0] != source or (check_targets and got[k][1] != target)):
        problems.append(k)
if problems:
    print(f"{po_file}: {len(problems)} entries differ, first {problems[:3]}")
    sys.exit(1)
print(f"{po_file}: {len(got)} entries as in the sources")
PY

cp -r "$sample" "$work/src"
cp -r "$sample" "$work/orig"
columns=$(head -n 1 "$sample/MessageStrings.csv" | tr -d '\r' | tr ',' '\n' | tail -n +3)
for column in $columns; do
  po=$work/$column.po
  xlf=$work/$column.xlf
  "$langdb" export "$work/src" "$column" "$po" 2>"$work/export.log" &&
    "$langdb" export "$work/src" "$column" "$xlf" 2>>"$work/export.log" || fail "export $column: $(cat "$work/export.log")"

  valid "$xlf" && pass "$column: the XLIFF is valid against the XLIFF 1.2 strict schema" || fail "$column: XLIFF not valid"

  # msgfmt accepts it, without a single warning.
  msgfmt --check -o /dev/null "$po" 2>"$work/msgfmt.log" && [ ! -s "$work/msgfmt.log" ] &&
    pass "$column: msgfmt --check accepts the PO" || fail "$column: msgfmt: $(cat "$work/msgfmt.log")"

  # polib reads every entry with the sources' context, source and translation.
  "$python" "$work/compare.py" "$work/src" "$column" "$po" >"$work/polib.log" 2>&1 &&
    pass "$column: polib reads every entry as in the sources" || fail "$column: polib: $(cat "$work/polib.log")"

  # translate-toolkit: our PO to XLIFF and back to PO, and our XLIFF to PO; each imports to no change.
  po2xliff --progress=none "$po" "$work/tk-$column.xlf" >/dev/null 2>&1 &&
    xliff2po --progress=none "$work/tk-$column.xlf" "$work/tk-$column.po" >/dev/null 2>&1 &&
    xliff2po --progress=none "$xlf" "$work/tk2-$column.po" >/dev/null 2>&1 || fail "$column: translate-toolkit refused a file"
  # xliff2po names no language for a file without a gettext header unit: --language gives it.
  tag=$(sed -n 's/^"Language: \(.*\)\\n"$/\1/p' "$po" | head -n 1)
  for file in "$po" "$xlf" "$work/tk-$column.xlf" "$work/tk-$column.po" "$work/tk2-$column.po"; do
    language=()
    [ "$file" != "$work/tk2-$column.po" ] || language=(--language "$tag")
    "$langdb" import "$work/src" "$column" "$file" "${language[@]}" 2>"$work/import.log" ||
      fail "import $(basename "$file"): $(cat "$work/import.log")"
    grep -q " 0 texts changed, [0-9]* unchanged, 0 not imported; wrote nothing" "$work/import.log" ||
      fail "import $(basename "$file") changed something: $(tail -n 3 "$work/import.log")"
  done
  # Every entry of our PO is in xliff2po's PO of our XLIFF (which also has those with an empty English).
  "$python" - "$work/tk2-$column.po" "$po" <<'PY' || fail "$column: xliff2po lost texts of our XLIFF"
import sys, polib
a = {(e.msgid, e.msgstr) for e in polib.pofile(sys.argv[1]) if e.msgid}
b = {(e.msgid, e.msgstr) for e in polib.pofile(sys.argv[2]) if e.msgid}
sys.exit(0 if b <= a else 1)
PY

  # Qt Linguist's tools: the PO as a .ts, which lrelease compiles, and back as a PO that imports.
  "$lconvert" -i "$po" -o "$work/$column.ts" 2>"$work/lconvert.log" &&
    "$lrelease" -silent "$work/$column.ts" -qm "$work/$column.qm" 2>>"$work/lconvert.log" &&
    "$lconvert" -i "$work/$column.ts" -o "$work/ts-$column.po" 2>>"$work/lconvert.log" ||
    fail "$column: lconvert/lrelease: $(cat "$work/lconvert.log")"
  "$python" - "$work/$column.ts" "$po" <<'PY' || fail "$column: the .ts differs from the PO"
import sys, xml.etree.ElementTree as ET, polib
ts = {}
for m in ET.parse(sys.argv[1]).getroot().iter("message"):
    t = m.find("translation")
    ts[m.findtext("comment")] = (m.findtext("source") or "", "" if t.get("type") == "unfinished" else (t.text or ""))
po = {e.msgctxt: (e.msgid, e.msgstr) for e in polib.pofile(sys.argv[2])}
sys.exit(0 if ts == po else 1)
PY
  "$langdb" import "$work/src" "$column" "$work/ts-$column.po" 2>"$work/import.log" &&
    grep -q " 0 texts changed, .* wrote nothing" "$work/import.log" || fail "$column: the .ts made into PO does not import unchanged: $(tail -n 3 "$work/import.log")"
done
diff -r "$work/orig" "$work/src" >/dev/null && pass "every round trip left the sources byte for byte" ||
  fail "the sources changed"

# A template: the English texts only; polib reads the sources' English back from it.
"$langdb" export "$work/src" FRENCH "$work/orvane.pot" --template 2>/dev/null &&
  msgfmt --check -o /dev/null "$work/orvane.pot" 2>/dev/null &&
  "$python" "$work/compare.py" "$work/src" FRENCH "$work/orvane.pot" --sources-only >/dev/null &&
  pass "template" || fail "template"

# A second round. Each tool's copy of the files export wrote still says what each entry was exported
# from: with a cell changed in the sources since, import of any of them keeps the sources' text and
# lists the conflict as one "changed since the file was exported", and changes nothing else.
round=$work/round
cp -r "$sample" "$round"
"$langdb" export "$round" FRENCH "$work/r.po" 2>/dev/null && "$langdb" export "$round" FRENCH "$work/r.xlf" 2>/dev/null &&
  "$langdb" export "$round" FRENCH "$work/r.pot" --template 2>/dev/null || fail "second round: export"
msgmerge --quiet -o "$work/r-msgmerge.po" "$work/r.po" "$work/r.pot" 2>/dev/null || fail "msgmerge refused the PO"
"$python" -c 'import polib, sys; polib.pofile(sys.argv[1]).save(sys.argv[2])' "$work/r.po" "$work/r-polib.po" ||
  fail "polib could not save the PO"
po2xliff --progress=none "$work/r.po" "$work/r-tk.xlf" >/dev/null 2>&1 &&
  xliff2po --progress=none "$work/r-tk.xlf" "$work/r-tk.po" >/dev/null 2>&1 &&
  xliff2po --progress=none "$work/r.xlf" "$work/r-tk2.po" >/dev/null 2>&1 || fail "second round: translate-toolkit"
"$lconvert" -i "$work/r.po" -o "$work/r.ts" && "$lconvert" -i "$work/r.ts" -o "$work/r-ts.po" &&
  "$lconvert" -i "$work/r.po" -o "$work/r-lconvert.xlf" && "$lconvert" -i "$work/r.xlf" -o "$work/r-x.ts" &&
  "$lconvert" -i "$work/r-x.ts" -o "$work/r-ts.xlf" 2>"$work/lconvert.log" || fail "second round: lconvert"
"$python" - "$round/MessageStrings.csv" <<'PY'
import sys
path = sys.argv[1]
data = open(path, encoding="utf-8").read()
old = "Aucun critère de recherche n'a été saisi."
assert old in data
open(path, "w", encoding="utf-8").write(data.replace(old, "Aucun critère saisi.", 1))
PY
cp -r "$round" "$work/round-edited"
for file in r.po r.xlf r-msgmerge.po r-polib.po r-tk.xlf r-tk.po r-tk2.po r-ts.po r-lconvert.xlf r-ts.xlf; do
  "$langdb" import "$round" FRENCH "$work/$file" --language fr 2>"$work/import.log"
  status=$?
  if [ "$status" -eq 0 ] &&
     grep -q ": conflict: MessageStrings|207: the sources have \"Aucun critère saisi.\", changed since the file was exported" "$work/import.log" &&
     grep -q " 0 texts changed, .* 1 conflicts; wrote nothing" "$work/import.log"; then
    pass "$file: the fingerprint survived, and the newer cell was kept"
  else
    fail "$file (status $status): $(head -n 3 "$work/import.log")"
  fi
done
diff -r "$work/round-edited" "$round" >/dev/null && pass "second round: the sources unchanged" ||
  fail "second round: the sources changed"

# Linguist after update: the sources brought up to date with the program's keys, then PO to .ts and
# back, and our XLIFF to .ts and back, each importing without a change.
keys=$work/keys.csv
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$bin/orvane-gallery" --keys "$keys" 2>/dev/null &&
  "$langdb" update "$round" --keys "$keys" >/dev/null 2>&1 || fail "gallery --keys and update"
cp -r "$round" "$work/round-updated"
"$langdb" export "$round" GERMAN "$work/u.po" 2>/dev/null && "$langdb" export "$round" GERMAN "$work/u.xlf" 2>/dev/null ||
  fail "export after update"
"$lconvert" -i "$work/u.po" -o "$work/u.ts" 2>"$work/lconvert.log" && "$lconvert" -i "$work/u.ts" -o "$work/u-ts.po" 2>>"$work/lconvert.log" &&
  "$lconvert" -i "$work/u.xlf" -o "$work/u-x.ts" 2>>"$work/lconvert.log" &&
  "$lconvert" -i "$work/u-x.ts" -o "$work/u-ts.xlf" 2>>"$work/lconvert.log" ||
  fail "lconvert after update: $(head -n 3 "$work/lconvert.log")"
[ ! -s "$work/lconvert.log" ] || fail "lconvert after update warned: $(head -n 3 "$work/lconvert.log")"
for file in u-ts.po u-ts.xlf; do
  "$langdb" import "$round" GERMAN "$work/$file" 2>"$work/import.log" &&
    grep -q " 0 texts changed, .* wrote nothing" "$work/import.log" &&
    pass "after update, $file imports without a change" || fail "after update, $file: $(tail -n 3 "$work/import.log")"
done
diff -r "$work/round-updated" "$round" >/dev/null || fail "after update: the sources changed"

# 100,000 generated FormStrings rows: texts of many lengths up to 2,000 characters, quotes, commas,
# CR LF, NULL and empty cells, characters outside the BMP.
big=$work/big
mkdir -p "$big"
cp "$sample"/{Languages,MessageStrings,ResourceFiles}.csv "$big/"
cp -r "$sample/resources" "$big/"
rows=${ORVANE_GENERATED_ROWS:-100000}
"$python" - "$big/FormStrings.csv" "$sample/MessageStrings.csv" "$rows" <<'PY'
import csv, random, sys
random.seed(15)
header = next(csv.reader(open(sys.argv[2], encoding="utf-8")))[1:]
# Placeholders go into every language of a row alike: export marks them c-format, and msgfmt --check
# compares them.
words = ["Close", "Übernehmen", "\"quoted\"", "a,b", "line\r\nbreak", "\U0001F389", "שלום", "ыыы", "&File"]
def text(i):
    r = random.random()
    if r < 0.05: return None
    if r < 0.08: return ""
    n = random.choice([1, 2, 3, 5, 10, 20]) if i % 1000 else 400
    # msgfmt --check refuses a translation whose leading or trailing line break differs from the
    # English text's; the generated texts have none at either end.
    return " ".join(random.choice(words) for _ in range(n))[:2000].strip("\r\n")
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    f.write("FormName,ControlName,PropertyName," + ",".join(header) + "\n")
    for i in range(int(sys.argv[3])):
        cells = [f"frmGen{i // 500}", f"control{i}", random.choice(["Caption", "Hint"])]
        for c in header:
            t = text(i) if c != "ENGLISH_US" else ("English " + str(i) + " " + (text(i) or ""))
            if t and i % 7 == 0: t += " %s"
            cells.append(t)
        row = []
        for c in cells:
            if c is None: row.append("")
            elif c == "" : row.append('""')
            elif any(ch in c for ch in ',"\r\n'): row.append('"' + c.replace('"', '""') + '"')
            else: row.append(c)
        f.write(",".join(row) + "\n")
PY
cp -r "$big" "$work/big-orig"
for file in big.po big.xlf; do
  start=$(date +%s.%N)
  "$langdb" export "$big" FRENCH "$work/$file" 2>"$work/big.log" || fail "export $file: $(cat "$work/big.log")"
  middle=$(date +%s.%N)
  "$langdb" import "$big" FRENCH "$work/$file" 2>"$work/big.log" || fail "import $file: $(cat "$work/big.log")"
  end=$(date +%s.%N)
  echo "$file: $(tail -n 1 "$work/big.log"); export $(awk "BEGIN{printf \"%.2f\", $middle - $start}") s, import $(awk "BEGIN{printf \"%.2f\", $end - $middle}") s"
done
msgfmt --check -o /dev/null "$work/big.po" 2>"$work/msgfmt.log" && [ ! -s "$work/msgfmt.log" ] &&
  pass "$rows rows: msgfmt --check accepts the PO" || fail "$rows rows: msgfmt: $(head -n 3 "$work/msgfmt.log")"
"$python" "$work/compare.py" "$big" FRENCH "$work/big.po" >"$work/polib.log" 2>&1 &&
  pass "$rows rows: polib reads every entry as in the sources" || fail "$rows rows: $(cat "$work/polib.log")"
diff -r "$work/big-orig" "$big" >/dev/null && pass "$rows rows: the round trips left the sources byte for byte" ||
  fail "$rows rows: the sources changed"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
