#!/usr/bin/env bash
# Every mode of the gallery that ends by itself, started with no display and no Qt platform named:
# each ends in time with its status and writes what it writes. The gallery left open for a user is the
# one mode that needs a display; without one it is refused in a line, not aborted.
# Usage: GalleryHeadlessTest.sh BIN_DIR
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# What a mode must have written: the standard output is $work/out, the standard error $work/err.
usage() { grep -q '^Usage: orvane-gallery' "$work/out"; }
texts() { grep -qxF 'TButton btOk text: &OK' "$1" && grep -qxF 'TLabel lbChild text: This window is an MDI child of the gallery' "$1"; }
dialog_texts() { grep -qxF 'TButton FirstButton text: Fi&rst' "$1" && ! grep -q frmGallery "$1"; }
# A rendering, not an empty picture: the window's size and the many shades of drawn text and frames.
picture() {
  local size
  size=$(identify -format '%m %w %h %k' "$1" 2>/dev/null) || return 1
  read -r format width height colours <<<"$size"
  [ "$format" = PNG ] && [ "$width" -ge "$2" ] && [ "$height" -ge "$3" ] && [ "$colours" -ge 100 ]
}
keys() { [ "$(head -n 1 "$work/out")" = "FormName,ControlName,PropertyName,ClassName,Text" ] && [ "$(wc -l <"$work/out")" -gt 100 ]; }
fit() { [ "$(grep -c '^[A-Za-z]* ENGLISH_US: [0-9]* cut$' "$work/err")" = 5 ]; }
fit_json() { python3 -c 'import json, sys; assert isinstance(json.load(open(sys.argv[1])), list)' "$work/out"; }
# One line, ours, and no abort.
refused() { [ "$(grep -vc '^QStandardPaths:' "$work/err")" = 1 ] && grep -qF "orvane-gallery: $1" "$work/err"; }

# name, expected status, check (a function above and its arguments), then the gallery's arguments.
mode() {
  local name=$1 expected=$2 check=$3
  shift 3
  timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/orvane-gallery" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" = 124 ]; then fail "$name: still running after 60 s"; return; fi
  [ "$status" = "$expected" ] || { fail "$name: status $status, not $expected: $(head -c 600 "$work/err")"; return; }
  if eval "$check"; then pass "$name: status $status"; else fail "$name: $check: $(head -c 600 "$work/err")"; fi
}

mode "--help" 0 usage --help
mode "--dump-texts FILE" 0 "texts $work/texts" --dump-texts "$work/texts"
mode "--dump-texts -" 0 "texts $work/out" --dump-texts -
# A device is written to, never replaced by a file (root could replace it).
mode "--dump-texts /dev/null" 0 "[ -c /dev/null ]" --dump-texts /dev/null
mode "--screenshot" 0 "picture $work/gallery.png 600 400" --screenshot "$work/gallery.png"
mode "--page 2 --screenshot with --dump-texts" 0 "picture $work/packs.png 600 400 && texts $work/texts2" \
  --page 2 --screenshot "$work/packs.png" --dump-texts "$work/texts2"
mode "--form wwLocateDlg --dump-texts --screenshot" 0 "dialog_texts $work/out && picture $work/locate.png 200 150" \
  --form wwLocateDlg --dump-texts - --screenshot "$work/locate.png"
mode "--keys" 0 keys --keys -
mode "--check-fit" 0 fit --check-fit
mode "--check-fit --json" 0 "fit && fit_json" --check-fit --json
mode "--dump-texts to a folder that is not there" 2 "refused 'cannot write $work/none/texts'" \
  --dump-texts "$work/none/texts"
mode "--screenshot to a folder that is not there" 2 "refused 'cannot write $work/none/shot.png'" \
  --screenshot "$work/none/shot.png"
mode "the gallery for a user" 2 "refused 'no display to show the gallery on'"
mode "--form for a user" 2 "refused 'no display to show the gallery on'" --form frmMain
mode "--strict alone" 2 "refused '--strict goes with --check-fit'" --strict
mode "--help-all" 2 "refused 'Unknown option'" --help-all

# Past the file-size limit (ulimit -f, in KiB) a picture cannot be written: the gallery says so and
# ends with status 2, where the limit's signal would end it with 153, and leaves nothing there.
mkdir "$work/limited"
(ulimit -f 4 && exec timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/orvane-gallery" \
  --screenshot "$work/limited/gallery.png") >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 2 ] && refused "cannot write $work/limited/gallery.png" && [ -z "$(ls -A "$work/limited")" ] &&
  pass "--screenshot past the file-size limit: status 2, nothing left" ||
  fail "--screenshot past the file-size limit: status $status: $(head -c 600 "$work/err")"

# A display named that cannot be reached: Qt says why, the gallery ends with a line of its own.
unreachable() {
  timeout 60 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:987 "$bin/orvane-gallery" "$@" >"$work/out" 2>"$work/err"
}
for arguments in "" "--screenshot $work/unreachable.png"; do
  # shellcheck disable=SC2086
  unreachable $arguments
  status=$?
  message='orvane-gallery: cannot start a Qt platform to show windows on (QT_QPA_PLATFORM unset, DISPLAY ":987", WAYLAND_DISPLAY unset)'
  [ "$status" = 2 ] && [ "$(tail -n 1 "$work/err")" = "$message" ] && pass "display :987 (${arguments:-for a user}): status 2" ||
    fail "display :987 (${arguments:-for a user}): status $status: $(cat "$work/err")"
done

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
