#!/usr/bin/env bash
# Starts the built program in a real X display (Xvfb) the way a user would, and checks what they see:
# the translated title, the warning when no database engine is installed, the untranslated window
# when the database is missing, and what the header picture's path may hold. Usage: StartupTest.sh BIN_DIR (run under xvfb-run).
set -uo pipefail
bin=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

export ORVANE_USER_REG=$work/user.reg # absent: an empty hive
# What the program did, in its own words: the start-up category on standard error.
export QT_LOGGING_RULES=orvane.startup.debug=true
: >"$work/empty.reg"

# A copy of the program alone in a folder: that folder is its application folder.
install_to() {
  mkdir -p "$1"
  cp "$bin/orvane" "$1/"
}

# Window ids whose title matches the pattern exactly, waiting up to 20 s for the first.
wait_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

width_of() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }

# 1. Database and provider present: the title is the database's caption of frmMain.
install_to "$work/a"
cp "$bin/languages.mdb" "$work/a/"
caption=$("$bin/orvane-langdb" query "$work/a/languages.mdb" \
  "select ENGLISH_US from FormStrings where FormName='frmMain' and ControlName='frmMain' and PropertyName='Caption'" |
  sed -n 's/^  \["\(.*\)"\]$/\1/p')
ORVANE_MACHINE_REG=$bin/machine.reg "$work/a/orvane" /L:FRE 2>"$work/a.log" &
pids+=($!)
wid=$(wait_window "^${caption}\$")
if [ -n "$caption" ] && [ -n "$wid" ]; then pass "title is the database caption '$caption'"; else fail "no window titled '$caption'"; fi
expected="orvane.startup: application folder $work/a/
orvane.startup: probe Microsoft.Jet.OLEDB.4.0 passed
orvane.startup: provider Microsoft.Jet.OLEDB.4.0
orvane.startup: LanguageIndex=4 (command line)
orvane.startup: window shown"
[ "$(grep '^orvane\.startup: ' "$work/a.log")" = "$expected" ] && pass "start-up logged step by step" ||
  fail "start-up log differs: $(cat "$work/a.log")"
[ -n "$wid" ] && [ "$(width_of "$wid")" = 443 ] && pass "client area 443 wide" || fail "main window not 443 wide"
kill "${pids[-1]}" 2>/dev/null

# 2. No provider registered and no database: the warning, then the window shows once, exit status 0.
install_to "$work/b"
ORVANE_MACHINE_REG=$work/empty.reg "$work/b/orvane" 2>"$work/b.log" &
pid=$!
pids+=($pid)
box=$(wait_window '^Orvane$')
if [ -n "$box" ]; then
  pass "warning box titled 'Orvane'"
  grep -q '^orvane.startup: warning Please Install AccessDatabaseEngine\.$' "$work/b.log" && pass "warning text" || fail "warning text not logged"
  xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || xdotool key Return
else
  fail "no warning box"
fi
status=124
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; break; fi
  sleep 0.1
done
[ "$status" = 0 ] && pass "program ended with status 0 after OK" || fail "program did not end with status 0 (status $status)"
grep -q '^orvane.startup: window shown$' "$work/b.log" && pass "window shown once before the end" || fail "FormShow did not run"

# 3. Database missing, Jet class key present: the design-time caption, no message.
install_to "$work/c"
ORVANE_MACHINE_REG=$bin/machine.reg "$work/c/orvane" 2>"$work/c.log" &
pids+=($!)
wid=$(wait_window '^Orvane$')
if [ -n "$wid" ] && [ "$(width_of "$wid")" = 443 ]; then pass "untranslated main window"; else fail "no untranslated main window"; fi
sleep 0.5
grep -q '^orvane.startup: warning' "$work/c.log" && fail "a message was shown" || pass "no message"
grep -q '^orvane.startup: LanguageIndex=3 (default)$' "$work/c.log" && pass "English by default" ||
  fail "language not logged as the default: $(cat "$work/c.log")"
kill "${pids[-1]}" 2>/dev/null

# 4. A header picture that is not a JPEG: the standard error box, then the window goes on.
install_to "$work/d"
cp "$bin/languages.mdb" "$work/d/"
mkdir -p "$work/d/Pictures/Software Pictures"
echo "not a picture" >"$work/d/Pictures/Software Pictures/QV_About.jpg"
ORVANE_MACHINE_REG=$bin/machine.reg "$work/d/orvane" 2>"$work/d.log" &
pid=$!
pids+=($pid)
box=$(wait_window '^Orvane$')
if [ -n "$box" ] && grep -q '^orvane.startup: error ' "$work/d.log"; then
  pass "error box for an unreadable header picture"
  xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || xdotool key Return
  sleep 0.5
  kill -0 "$pid" 2>/dev/null && [ -n "$(wait_window "^${caption}\$")" ] && pass "the window goes on" || fail "the program did not go on"
else
  fail "no error box for an unreadable header picture"
fi
kill "$pid" 2>/dev/null

# 5. A folder where the header picture would be: not a file, so nothing happens and no message.
install_to "$work/e"
cp "$bin/languages.mdb" "$work/e/"
mkdir -p "$work/e/Pictures/Software Pictures/QV_About.jpg"
ORVANE_MACHINE_REG=$bin/machine.reg "$work/e/orvane" 2>"$work/e.log" &
pids+=($!)
wid=$(wait_window "^${caption}\$")
sleep 0.5
if [ -n "$wid" ] && grep -q '^orvane.startup: window shown$' "$work/e.log" && ! grep -q '^orvane.startup: error ' "$work/e.log"; then
  pass "a folder at the picture's path shows nothing"
else
  fail "a folder at the picture's path was taken for a picture"
fi
kill "${pids[-1]}" 2>/dev/null

# 6. A FIFO there: nothing may wait on it; the window answers and Enter closes it.
install_to "$work/f"
cp "$bin/languages.mdb" "$work/f/"
mkdir -p "$work/f/Pictures/Software Pictures"
mkfifo "$work/f/Pictures/Software Pictures/QV_About.jpg"
ORVANE_MACHINE_REG=$bin/machine.reg "$work/f/orvane" 2>"$work/f.log" &
pid=$!
pids+=($pid)
wid=$(wait_window "^${caption}\$")
status=124
if [ -n "$wid" ]; then
  xdotool windowactivate --sync "$wid" key --clearmodifiers Return 2>/dev/null || xdotool key Return
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; break; fi
    sleep 0.1
  done
fi
if [ "$status" = 0 ] && ! grep -q '^orvane.startup: error ' "$work/f.log"; then
  pass "a FIFO at the picture's path neither hangs the window nor shows a message"
else
  fail "a FIFO at the picture's path hung the window or showed a message (status $status)"
fi
kill "$pid" 2>/dev/null

# 7. A header picture cut short: the window shows, and Qt's warning about the damaged file stays
# off unless a logging rule asks for it.
install_to "$work/g"
cp "$bin/languages.mdb" "$work/g/"
mkdir -p "$work/g/Pictures/Software Pictures"
picture="$bin/Pictures/Software Pictures/QV_About.jpg"
head -c $(($(stat -c %s "$picture") / 2)) "$picture" >"$work/g/Pictures/Software Pictures/QV_About.jpg"
for rules in orvane.startup.debug=true 'orvane.startup.debug=true;qt.gui.imageio*=true'; do
  QT_LOGGING_RULES=$rules ORVANE_EXIT_WHEN_SHOWN=$work/g.shown ORVANE_MACHINE_REG=$bin/machine.reg \
    timeout 60 "$work/g/orvane" 2>"$work/g.log"
  status=$?
  warned=no
  grep -q '^qt\.gui\.imageio' "$work/g.log" && warned=yes
  expected=no
  [[ $rules == *imageio* ]] && expected=yes
  if [ "$status" = 0 ] && [ "$warned" = "$expected" ]; then
    pass "picture cut short with rules $rules: Qt's warning printed: $warned"
  else
    fail "picture cut short with rules $rules: status $status, Qt's warning printed: $warned, expected $expected"
  fi
done

# 8. A FIFO where the database or the machine hive should be, which the start-up reads ahead on
# threads of its own while Qt starts: nothing waits on it, the window shows once, and nothing but
# the start-up's own lines is printed.
install_to "$work/h"
mkfifo "$work/h/languages.mdb" "$work/h/machine.reg"
install_to "$work/i"
cp "$bin/languages.mdb" "$work/i/"
# Qt says so on standard error when it has no runtime folder.
mkdir -m 700 "$work/runtime"
for case in "h $bin/machine.reg database" "i $work/h/machine.reg hive"; do
  read -r folder hive what <<<"$case"
  XDG_RUNTIME_DIR=$work/runtime ORVANE_EXIT_WHEN_SHOWN=$work/$folder.shown ORVANE_MACHINE_REG=$hive timeout 60 "$work/$folder/orvane" \
    2>"$work/$folder.log"
  status=$?
  if [ "$status" = 0 ] && grep -q '^orvane.startup: window shown$' "$work/$folder.log" &&
    ! grep -qv '^orvane.startup: ' "$work/$folder.log" && ! grep -q '^orvane.startup: error ' "$work/$folder.log"; then
    pass "a FIFO as the $what holds nothing up and prints nothing"
  else
    fail "a FIFO as the $what: status $status, log: $(cat "$work/$folder.log")"
  fi
done
grep -q '^orvane.startup: probe Microsoft.Jet.OLEDB.4.0 passed$' "$work/i.log" &&
  pass "with a FIFO as the hive, the provider is still found by its name" ||
  fail "with a FIFO as the hive, the probe did not pass: $(cat "$work/i.log")"

[ "$failures" = 0 ] && echo "all end-to-end checks passed"
exit "$failures"
