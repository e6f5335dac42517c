#!/usr/bin/env bash
# The bash completion of orvane-langdb, driven as bash drives it: the words on the line in, the
# offered words out. Language columns come from the file or folder named on the line.
# Usage: CompletionTest.sh COMPLETION_FILE BIN_DIR
set -uo pipefail
completion=$1
tool=$2/orvane-langdb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=/dev/null
source "$completion"
# The words offered after the given ones (the last is the word being completed), sorted, joined by
# '|'; file names come in the order of the folder, so every answer is sorted.
complete_line() {
  COMP_WORDS=("$tool" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _orvane_langdb
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
}

# Sources whose header a spreadsheet wrote: byte order mark, quoted names, CRLF line ends.
src=$work/sources
mkdir -p "$src" "$work/my folder"
: >"$work/my file.po"
printf '\xef\xbb\xbf"StringID","ENGLISH_US","ESPERANTO","KLINGON"\r\n208,"No match found.","Neniu trovo.",""\r\n' \
  >"$src/MessageStrings.csv"
printf 'LanguageID,LanguageName\n3,ENG\n' >"$src/Languages.csv"
printf 'FormName,ControlName,PropertyName,ENGLISH_US,ESPERANTO,KLINGON\nfrmMain,frmMain,Caption,Orvane,Orvane,\n' \
  >"$src/FormStrings.csv"
printf 'ResourceName,ENGLISH_US,ESPERANTO,KLINGON\nReadme.txt,resources/ENGLISH_US/readme.txt,,\n' >"$src/ResourceFiles.csv"
mkdir -p "$src/resources/ENGLISH_US" && echo hello >"$src/resources/ENGLISH_US/readme.txt"
"$tool" build "$src" "$work/plain.mdb" >/dev/null 2>&1 || fail "the fixture database was not built"
"$tool" build "$src" "$work/locked.mdb" --password secret >/dev/null 2>&1 || fail "the locked database was not built"

while IFS=$'\t' read -r words expected; do
  eval "set -- $words"
  actual=$(complete_line "$@")
  [ "$actual" = "$expected" ] || fail "[$words]: offered '$actual', expected '$expected'"
done <<EOF_CASES
''	--help|--version|-h|add-language|build|check|dump|export|extract|import|pseudo|query|update
e	export|extract
export "$src" ''	ENGLISH_US|ESPERANTO|KLINGON
import "$src" E	ENGLISH_US|ESPERANTO
pseudo "$src" ''	ENGLISH_US|ESPERANTO|KLINGON
export "$work/plain.mdb" K	KLINGON
export --format x "$work/plain.mdb" ''	ENGLISH_US|ESPERANTO|KLINGON
extract "$work/plain.mdb" ''	Readme.txt
extract "$work/plain.mdb" Readme.txt out --language ES	ESPERANTO
export "$work/locked.mdb" ''	
export "$work/locked.mdb" --password secret ''	ENGLISH_US|ESPERANTO|KLINGON
export "$work/missing.mdb" ''	
export --format ''	po|xliff
import s c i --format x	xliff
check --provider Microsoft.A	Microsoft.ACE.OLEDB.12.0
build "$work/my"	$work/my folder
update "$work/my"	$work/my folder
dump "$work/plain.mdb" "$work/my"	$work/my folder
import "$src" KLINGON "$work/my f"	$work/my file.po|$work/my folder
check --keys "$work/my f"	$work/my file.po|$work/my folder
query "$work/plain.mdb" ''	
pseudo "$src" KLINGON ''	
add-language "$work/my"	$work/my folder
add-language "$src" NEW --language i	it
build "$src" out.mdb --password ''	
build "$src" out.mdb --deliver ''	ENGLISH_US|ESPERANTO|KLINGON
build "$src" out.mdb --deliver K	KLINGON
nonsense ''	
EOF_CASES

# Every command the tool's --help lists is offered, with the options its own --help lists.
commands=$("$tool" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "orvane-langdb --help lists no commands"
for command in $commands; do
  [[ "|$(complete_line '')|" == *"|$command|"* ]] || fail "the command $command is not offered"
  expected=$("$tool" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ')
  actual=$(complete_line "$command" -- | tr '|' '\n' | sort -u | tr '\n' ' ')
  [ "$actual" = "$expected" ] || fail "$command --: offered '$actual', its help lists '$expected'"
done

# The completion's own tables against the tool's help: the commands in the order --help lists them,
# and per command which options take a value (help: "--name VALUE"), since the completion skips
# that value when it counts the arguments.
listed=$(sed -n "s/^ *local commands='\(.*\)'$/\1/p" "$completion")
[ "$listed" = "$(echo $commands)" ] || fail "the completion's commands are '$listed', --help lists '$(echo $commands)'"
for command in $commands; do
  expected=$("$tool" "$command" --help | grep -oP '^  \K--[a-z-]+(?= ([A-Z_]+|[a-z]+\|[a-z]+)( |$))' | sort -u | tr '\n' ' ')
  row=$(grep -E "^ *([a-z-]+ \| )*$command( \| [a-z-]+)*\) values=" "$completion")
  actual=$(sed -n "s/.* values='\{0,1\}\([^' ]*\( [^' ]*\)*\)'\{0,1\} flags=.*/\1/p" <<<"$row" | tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ')
  [ "$actual" = "$expected" ] || fail "$command: the completion takes '$actual' with a value, its help '$expected'"
done

[ "$failures" = 0 ] && echo "all completion checks passed"
exit "$failures"
