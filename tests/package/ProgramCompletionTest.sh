#!/usr/bin/env bash
# The bash completions of orvane and orvane-gallery, driven as bash drives them: the words on the
# line in, the offered words out. orvane's language codes are checked against its manual page, the
# gallery's options, forms and language columns against the gallery and the database themselves.
# Usage: ProgramCompletionTest.sh SOURCE_DIR BIN_DIR
set -uo pipefail
src=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=/dev/null
source "$src/packaging/bash-completion/orvane"
# shellcheck source=/dev/null
source "$src/packaging/bash-completion/orvane-gallery"
# The words offered after the given ones (the last is the word being completed), sorted, joined by '|'.
complete_line() {
  local function=$1 command=$2
  shift 2
  COMP_WORDS=("$command" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
}

# As in an interactive shell: a colon or an equals sign ends a word for bash.
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'

# orvane: the codes of the /L table in orvane(1), in the order of their numbers.
codes=$(sed -n '/^\.TS$/,/^\.TE$/p' "$src/docs/man/orvane.1" | grep -P '^\d+\t' | tr '\t' '\n' | paste - - |
  sort -n | cut -f2 | tr '\n' ' ')
[ "$(wc -w <<<"$codes")" = 16 ] || fail "orvane(1)'s /L table: '$codes'"
upper=$(tr ' ' '\n' <<<"$codes" | grep . | sed 's|^|/L|' | LC_ALL=C sort | paste -sd '|')
lower=$(tr ' ' '\n' <<<"$codes" | grep . | tr 'A-Z' 'a-z' | sed 's|^|/l|' | LC_ALL=C sort | paste -sd '|')
while IFS=$'\t' read -r words expected; do
  eval "set -- $words"
  actual=$(complete_line _orvane orvane "$@")
  [ "$actual" = "$expected" ] || fail "orvane [$words]: offered '$actual', expected '$expected'"
done <<EOF_CASES
''	/L|/O|/P
/	/L|/O|/P
/L	$upper
/l	$lower
/LR	/LRUS
/Lr	/Lrus
/L:F	FRE
/l:h	heb|hun
/LX	
/O:x /P	/P
/Leng ''	/L|/O|/P
stop ''	
/X /L	
EOF_CASES

# orvane-gallery: a database with language columns of its own.
db=$work/gallery.mdb
mkdir -p "$work/src/resources/ENGLISH_US" "$work/my folder"
printf 'LanguageID,LanguageName\n3,ENG\n' >"$work/src/Languages.csv"
printf 'StringID,ENGLISH_US,ESPERANTO\n207,No match.,Neniu.\n' >"$work/src/MessageStrings.csv"
printf 'FormName,ControlName,PropertyName,ENGLISH_US,ESPERANTO,KLINGON\nfrmMain,frmMain,Caption,Orvane,Orvane,\n' \
  >"$work/src/FormStrings.csv"
printf 'ResourceName,ENGLISH_US\nReadme.txt,resources/ENGLISH_US/readme.txt\n' >"$work/src/ResourceFiles.csv"
echo hello >"$work/src/resources/ENGLISH_US/readme.txt"
"$bin/orvane-langdb" build "$work/src" "$db" >/dev/null 2>&1 || fail "the fixture database was not built"

gallery=$bin/orvane-gallery
help=$("$gallery" --help)
options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | LC_ALL=C sort -u | paste -sd '|')
forms=$(tr '\n' ' ' <<<"$help" | sed -n 's/.*instead of the gallery: \([^.]*\)\..*/\1/p' | tr -d ',' | tr ' ' '\n' | grep . |
  LC_ALL=C sort | paste -sd '|')
[[ "|$forms|" == *"|frmMain|"* ]] || fail "the gallery's --help names no forms: '$forms'"
# The columns of the sample beside the gallery, as check reports them for FormStrings.
sample=$("$bin/orvane-langdb" check "$bin/languages.mdb" --json | grep '"table": "FormStrings"' |
  grep -o '"column": "[^"]*"' | sed 's/.*: "\(.*\)"/\1/' | LC_ALL=C sort | paste -sd '|')
[[ "|$sample|" == *"|FRENCH|"* ]] || fail "no FRENCH column in the sample: '$sample'"
while IFS=$'\t' read -r words expected; do
  eval "set -- $words"
  actual=$(complete_line _orvane_gallery "$gallery" "$@")
  [ "$actual" = "$expected" ] || fail "orvane-gallery [$words]: offered '$actual', expected '$expected'"
done <<EOF_CASES
-	$options
--check-fit --st	--strict
--form ''	$forms
--form=frm	$(tr '|' '\n' <<<"$forms" | grep '^frm' | paste -sd '|')
--form = frm	$(tr '|' '\n' <<<"$forms" | grep '^frm' | paste -sd '|')
--form = frmMain --language-column ''	$sample
"$db" --language-column ''	ENGLISH_US|ESPERANTO|KLINGON
"$db" --language-column K	KLINGON
--page 1 "$db" --check-fit --language-column E	ENGLISH_US|ESPERANTO
--language-column ''	$sample
--language-column=FR	FRENCH
--language-column = FR	FRENCH
--page ''	0|1|2
--provider Microsoft.J	Microsoft.Jet.OLEDB.4.0
--screenshot "$work/my"	$work/my folder
"$work/my"	$work/my folder
--font ''	
EOF_CASES

[ "$failures" = 0 ] && echo "all completion checks of orvane and orvane-gallery passed"
exit "$failures"
