#!/usr/bin/env bash
# What only reads writes nothing: the program started and shown, the gallery reading the database,
# and each orvane-langdb command that only reads, each on a database version it has not seen, with
# HOME, XDG_CACHE_HOME and TMPDIR pointing at empty folders that must stay empty, and the
# database's and the program's folders as they were. Nor do they print anything on standard error
# but the diagnostics a logging category asks for. Usage: NothingWrittenTest.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
sources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

mkdir -p "$work/app" "$work/hooks" "$work/runtime"
chmod 700 "$work/runtime"
cp "$bin/orvane" "$work/app/"
# A new file, so that no run has ever read this version of it.
cp "$bin/languages.mdb" "$work/app/languages.mdb"
db=$work/app/languages.mdb
caption=$("$bin/orvane-langdb" query "$bin/languages.mdb" \
  "select ENGLISH_US from FormStrings where FormName='frmMain' and ControlName='frmMain' and PropertyName='Caption'" |
  sed -n 's/^  \["\(.*\)"\]$/\1/p')
[ -n "$caption" ] || fail "no caption of frmMain in the sample database"

# Every file and folder below the folders that must not change, with size and time.
listing() { find "$work/home" "$work/cache" "$work/tmp" "$work/app" -printf '%p %s %T@\n' 2>/dev/null | sort; }

# name, then the command: run with empty home, cache and temporary folders, which must stay empty,
# and, unless REPORTS is set (the program logs, some commands report what they wrote), silent.
run() {
  local name=$1
  shift
  rm -rf "$work/home" "$work/cache" "$work/tmp"
  mkdir -p "$work/home" "$work/cache" "$work/tmp"
  local before
  before=$(listing)
  timeout 60 env HOME="$work/home" XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=offscreen "$@" >"$work/hooks/out" 2>"$work/hooks/err"
  local status=$?
  [ "$status" = 0 ] || { fail "$name: status $status: $(head -c 400 "$work/hooks/err")"; return; }
  # Diagnostics only when a logging category asks for them.
  [ -n "${REPORTS:-}" ] || [ ! -s "$work/hooks/err" ] ||
    fail "$name printed on standard error: $(head -c 400 "$work/hooks/err")"
  local after
  after=$(listing)
  if [ "$before" = "$after" ]; then pass "$name: nothing written"; else
    fail "$name wrote: $(diff <(echo "$before") <(echo "$after") | grep '^>' | head -5)"
  fi
}

# The program: its window translated from the database, then it ends by itself.
REPORTS=1 run "the program" env ORVANE_MACHINE_REG="$bin/machine.reg" ORVANE_USER_REG="$work/hooks/no-user.reg" \
  ORVANE_EXIT_WHEN_SHOWN="$work/hooks/shown" QT_LOGGING_RULES=orvane.startup.debug=true "$work/app/orvane"
grep -q . "$work/hooks/shown" 2>/dev/null || fail "the program did not show its window"
grep -q '^orvane.startup: probe Microsoft.Jet.OLEDB.4.0 passed$' "$work/hooks/err" ||
  fail "the program did not read the database: $(head -c 400 "$work/hooks/err")"

run "the gallery" "$bin/orvane-gallery" --dump-texts - "$db"
grep -q . "$work/hooks/out" || fail "the gallery showed no texts"

run "orvane-langdb query" "$bin/orvane-langdb" query "$db" "select count(*) as n from FormStrings"
grep -q '[0-9]' "$work/hooks/out" || fail "query gave no count"
run "orvane-langdb check" "$bin/orvane-langdb" check "$db"
# A folder of sources is checked as the database it builds, built in memory.
cp -r "$sources" "$work/app/src"
run "orvane-langdb check of a source folder" "$bin/orvane-langdb" check "$work/app/src"
grep -q '^usable' "$work/hooks/out" || fail "check of the sources gave no verdict: $(head -c 400 "$work/hooks/out")"
# These two report on standard error what they wrote.
REPORTS=1 run "orvane-langdb export to standard output" "$bin/orvane-langdb" export "$db" FRENCH - --format po
grep -q '^msgid' "$work/hooks/out" || fail "export wrote no PO file"
resource=$("$bin/orvane-langdb" query "$db" "select ResourceName from ResourceFiles" | sed -n 's/^  \["\(.*\)"\]$/\1/p' | head -n 1)
REPORTS=1 run "orvane-langdb extract to standard output" "$bin/orvane-langdb" extract "$db" "$resource" -

[ "$failures" = 0 ] || exit 1
