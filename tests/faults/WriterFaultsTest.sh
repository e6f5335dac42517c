#!/usr/bin/env bash
# orvane-langdb's writes under faults, made with strace's fault injection: each command that writes
# killed at each rename, sync and at several writes; syncs that fail; two commands at once on one
# folder; and the things that may stand at an output or input path. After every fault the files are
# all old or all new, the next command that writes there says what it finished or removed, and no
# temporary file is left.
#
#   WriterFaultsTest.sh BIN_DIR SAMPLE_SOURCES
set -uo pipefail
bin=$1
sample=$2
langdb=$bin/orvane-langdb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

command -v strace >/dev/null || { echo "strace is missing: scripts/setup.sh installs it"; exit 1; }

# A digest of every file of a folder, names included; hidden files too, so strays count.
digest() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum) | sha256sum | cut -c1-16; }
strays() { find "$1" -name '.*.orvane-*' -o -name '.orvane-change' | sed "s|$1/||"; }

printf 'FormName,ControlName,PropertyName,ClassName,Text\n' >"$work/nokeys.csv"
printf 'FormName,ControlName,PropertyName,ClassName,Text\nfrmNew,btNew,Caption,TButton,&New one\n' >"$work/keys.csv"

# The commands that write, on the folder $2: their arguments into the array "args".
args_for() {
  case $1 in
  import) args=(import "$2" FRENCH "$work/fr.po" --theirs) ;;
  pseudo) args=(pseudo "$2" PSEUDO) ;;
  add) args=(add-language "$2" ITALIAN --language it) ;;
  update) args=(update "$2" --keys "$work/keys.csv") ;;
  build) args=(build "$2" "$2/out.mdb") ;;
  export) args=(export "$2" FRENCH "$2/out.po") ;;
  esac
}
# Runs a command with a fault injected into one system call: strace -e inject=SYSCALL:WHAT.
faulty() {
  local syscall=$1 what=$2
  shift 2
  strace -f -o /dev/null -e "trace=$syscall" -e "inject=$syscall:$what" "$langdb" "$@"
}

cp -r "$sample" "$work/base"
"$langdb" export "$work/base" FRENCH "$work/fr.po" 2>/dev/null
# A translator's file that changes texts in both tables.
sed -i -e 's/^msgstr "Fermer"$/msgstr "Clore"/' -e 's/^msgstr "\&Fermer"$/msgstr "\&Clore"/' \
  -e 's/^msgstr "Aucun crit/msgstr "Nul crit/' "$work/fr.po"
export SOURCE_DATE_EPOCH=1700000000

fresh() { rm -rf "$1" && cp -r "$work/base" "$1"; }

for command in import pseudo add update build export; do
  fresh "$work/new"
  args_for "$command" "$work/new"
  "$langdb" "${args[@]}" >/dev/null 2>"$work/err" || { fail "$command: a clean run fails: $(cat "$work/err")"; continue; }
  output=
  case $command in build) output=out.mdb ;; export) output=out.po ;; esac
  [ -z "$output" ] || mv "$work/new/$output" "$work/clean-output"
  old=$(digest "$work/base")
  new=$(digest "$work/new")
  [ "$old" != "$new" ] || [ -n "$output" ] || { fail "$command: a clean run changes nothing"; continue; }

  points=0
  for syscall in rename fdatasync write; do
    for when in 1 2 3 4 5 8 13; do
      fresh "$work/s"
      args_for "$command" "$work/s"
      faulty "$syscall" "signal=KILL:when=$when" "${args[@]}" >/dev/null 2>&1
      # The next command that writes there finishes or rolls back, then no stray file is left.
      "$langdb" update "$work/s" --keys "$work/nokeys.csv" >/dev/null 2>"$work/recover.err" ||
        fail "$command killed at $syscall #$when: the next command fails: $(cat "$work/recover.err")"
      # An output is whole or absent; the sources all old or all new.
      if [ -n "$output" ] && [ -e "$work/s/$output" ]; then
        cmp -s "$work/s/$output" "$work/clean-output" || fail "$command killed at $syscall #$when: a torn $output"
        rm "$work/s/$output"
      fi
      left=$(strays "$work/s")
      [ -z "$left" ] || fail "$command killed at $syscall #$when: left $left"
      after=$(digest "$work/s")
      [ "$after" = "$old" ] || [ "$after" = "$new" ] || fail "$command killed at $syscall #$when: neither all old nor all new"
      points=$((points + 1))
    done
  done
  pass "$command: $points kill points, every one all old or all new, nothing left behind"

  # A sync that fails is a failed write: status 1, the system's reason, every file old.
  fresh "$work/s"
  args_for "$command" "$work/s"
  faulty fdatasync error=EIO "${args[@]}" >/dev/null 2>"$work/err"
  status=$?
  rm -f "$work/s/$output" 2>/dev/null
  [ "$status" = 1 ] && grep -q "Input/output error" "$work/err" && [ "$(digest "$work/s")" = "$old" ] &&
    pass "$command: a failed sync fails, old files kept" ||
    fail "$command with fdatasync failing: status $status, $(tail -n 1 "$work/err"), $( [ "$(digest "$work/s")" = "$old" ] && echo old || echo changed)"
done

# A journal left by a kill between two renames: the next command finishes the change and says so.
fresh "$work/s"
args_for pseudo "$work/s"
faulty rename signal=KILL:when=3 "${args[@]}" >/dev/null 2>&1
if [ -e "$work/s/.orvane-change" ]; then
  "$langdb" update "$work/s" --keys "$work/nokeys.csv" 2>"$work/err" >/dev/null
  grep -q "finished the interrupted change of $work/s:" "$work/err" && pass "an interrupted change is finished and said" ||
    fail "no word of the finished change: $(cat "$work/err")"
else
  fail "pseudo killed at its third rename left no journal"
fi

# Two commands at once on one folder, five times: nothing of either is lost.
for round in 1 2 3 4 5; do
  fresh "$work/c"
  "$langdb" update "$work/c" --keys "$work/keys.csv" >/dev/null 2>&1 &
  first=$!
  "$langdb" import "$work/c" FRENCH "$work/fr.po" --theirs >/dev/null 2>&1
  wait "$first"
  grep -q '^frmNew,btNew,Caption,&New one,' "$work/c/FormStrings.csv" && grep -q 'Clore' "$work/c/FormStrings.csv" ||
    fail "round $round: update and import together lost one's work"
done
pass "update and import at once: both kept, five times"

# What stands at an output path: a link is written through, a FIFO and a device written into.
fresh "$work/o"
mkfifo "$work/o/fifo.po"
ln -s real.po "$work/o/link.po"
(cat "$work/o/fifo.po" >"$work/fifo.out") &
reader=$!
"$langdb" export "$work/o" FRENCH "$work/o/fifo.po" 2>/dev/null || fail "export into a FIFO fails"
wait "$reader"
[ -p "$work/o/fifo.po" ] && grep -q '^msgctxt' "$work/fifo.out" && pass "export into a FIFO" || fail "export into a FIFO"
"$langdb" export "$work/o" FRENCH "$work/o/link.po" 2>/dev/null && [ -L "$work/o/link.po" ] && [ -s "$work/o/real.po" ] &&
  pass "export through a link" || fail "export through a link"
"$langdb" export "$work/o" FRENCH - --format po 2>/dev/null | grep -q '^msgctxt' && pass "export to standard output" ||
  fail "export -"
"$langdb" export "$work/o" FRENCH >(wc -c >"$work/count") --format po 2>"$work/err" && sleep 1 &&
  [ "$(cat "$work/count")" -gt 1000 ] && pass "export into a process substitution" || fail "export >(...): $(cat "$work/err")"
"$langdb" build "$work/o" /dev/null 2>/dev/null && [ -c /dev/null ] && pass "build into /dev/null leaves it a device" ||
  fail "build /dev/null"
"$langdb" build "$work/o" - 2>"$work/err" >"$work/stdout.mdb"
[ "$(head -c 4 "$work/stdout.mdb" | od -An -tx1)" = " 00 01 00 00" ] && pass "build to standard output" ||
  fail "build -: $(cat "$work/err")"
ln -s real.mdb "$work/o/link.mdb"
"$langdb" build "$work/o" "$work/o/link.mdb" 2>/dev/null && [ -L "$work/o/link.mdb" ] && [ -s "$work/o/real.mdb" ] &&
  pass "build through a link" || fail "build through a link"
"$langdb" extract "$work/o/real.mdb" Readme.txt - 2>/dev/null | grep -q . && pass "extract to standard output" ||
  fail "extract -"

# Inputs that are streams are read once; a FIFO among the sources never holds a command up.
"$langdb" import "$work/o" FRENCH <(cat "$work/fr.po") --format po --theirs >/dev/null 2>"$work/err" &&
  pass "import from a process substitution" || fail "import <(...): $(cat "$work/err")"
"$langdb" import "$work/o" FRENCH - --format po --theirs <"$work/fr.po" >/dev/null 2>"$work/err" &&
  pass "import from standard input" || fail "import -: $(cat "$work/err")"
fresh "$work/f"
rm "$work/f/Languages.csv"
mkfifo "$work/f/Languages.csv"
timeout 20 "$langdb" build "$work/f" "$work/f.mdb" >/dev/null 2>"$work/err"
status=$?
[ "$status" = 1 ] && pass "build with a FIFO among the sources ends: $(tail -n 1 "$work/err")" ||
  fail "build with a FIFO source: status $status"

[ "$failures" = 0 ] && echo "all writer fault checks passed"
exit $((failures > 0))
