#!/usr/bin/env bash
# The registry snippets of the README's "Setting the program's language", pasted as an administrator
# would, and what the program makes of them and of the variants the section says it ignores: the
# language number it logs at start-up. The orvane(1) page must show the same snippets.
# Usage: LanguageSettingTest.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The code blocks marked reg in the README's section, one file each: machine.snippet, user.snippet.
section=$(sed -n "/^## Setting the program's language\$/,/^## /p" "$src/README.md")
awk -v dir="$work" '
  /^ *```reg$/ { n++; file = dir "/" (n == 1 ? "machine" : "user") ".snippet"; inside = 1; next }
  /^ *```$/ { inside = 0 }
  inside { sub(/^ +/, ""); print > file }' <<<"$section"
for hive in machine user; do
  [ -s "$work/$hive.snippet" ] || fail "the README's section has no $hive snippet"
done
[ "$(grep -c . "$work/machine.snippet")" = 2 ] || fail "machine snippet: $(cat "$work/machine.snippet")"

# The same snippets in orvane(1), as man shows them (the page escapes its backslashes).
page=$(MANWIDTH=200 man -l "$src/docs/man/orvane.1" 2>/dev/null | sed 's/^ *//')
for hive in machine user; do
  [[ $'\n'$page$'\n' == *$'\n'"$(cat "$work/$hive.snippet")"$'\n'* ]] || fail "orvane(1) lacks the README's $hive snippet"
done

# The program as installed here: a copy beside the sample database.
mkdir -p "$work/app"
cp "$bin/orvane" "$bin/languages.mdb" "$work/app/"
header='Windows Registry Editor Version 5.00'

# The number the program chose and why, as its start-up log says.
language() { # language MACHINE_FILE USER_FILE [ARGUMENTS...]
  QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=orvane.startup.debug=true ORVANE_MACHINE_REG=$1 ORVANE_USER_REG=$2 \
    "$work/app/orvane" "${@:3}" 2>"$work/log" &
  pid=$!
  for _ in $(seq 1 200); do
    grep -q 'window shown' "$work/log" && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
  sed -n 's/^orvane\.startup: LanguageIndex=//p' "$work/log"
}
# machine.reg as installed, with the machine snippet appended, SUBSTITUTION applied to it (sed).
machine() {
  { cat "$bin/machine.reg"; echo; sed "$1" "$work/machine.snippet"; } >"$work/machine.reg"
  echo "$work/machine.reg"
}
user() {
  { echo "$header"; echo; sed "$1" "$work/user.snippet"; } >"$work/user.reg"
  echo "$work/user.reg"
}
none=$work/none.reg

while IFS='|' read -r what machine_edit user_edit arguments expected; do
  m=$none u=$none
  [ "$machine_edit" = - ] || m=$(machine "$machine_edit")
  [ "$user_edit" = - ] || u=$(user "$user_edit")
  # shellcheck disable=SC2086
  actual=$(language "$m" "$u" $arguments)
  [ "$actual" = "$expected" ] && echo "ok: $what: $actual" || fail "$what: LanguageIndex=$actual, expected $expected"
done <<'EOF_CASES'
the machine snippet as written|p|-||4 (registry)
the user snippet as written|-|p||4 (registry)
the machine's value wins over the user's|p|s/"4"/"6"/||4 (registry)
Software instead of SOFTWARE|s/SOFTWARE/Software/|-||4 (registry)
hexadecimal text|s/"4"/"$A"/|-||10 (registry)
a DWORD is ignored, the user's file read next|s/="4"/=dword:0000000a/|p||4 (registry)
a DWORD alone gives English|s/="4"/=dword:0000000a/|-||3 (default)
an empty string is ignored, the user's file read next|s/"4"//|s/"4"/"6"/||6 (registry)
a code is no number: English, the user's file not read|s/"4"/"RUS"/|p||3 (default)
a file from 64-bit Windows: the key under WOW6432Node|s/SOFTWARE\\/SOFTWARE\\WOW6432Node\\/|-||4 (registry)
a file from 64-bit Windows: the key as written is not read|1{h;s/.*/[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Other]\n/;p;g}|-||3 (default)
/L wins over the registry|p|-|/L6|6 (command line)
/L0 leaves it to the registry|p|-|/L0|4 (registry)
EOF_CASES

[ "$failures" = 0 ] && echo "all language-setting checks passed"
exit "$failures"
