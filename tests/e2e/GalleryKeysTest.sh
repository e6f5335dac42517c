#!/usr/bin/env bash
# The gallery's key list and its single forms: every form's keys with its designer's texts, listed
# without a display and read by orvane-langdb check; one form shown translated; an unknown form
# refused with the names.
# Usage: GalleryKeysTest.sh BIN_DIR
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# No display and no platform named: listing keys needs neither.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/orvane-gallery" --keys "$work/keys.csv" ||
  fail "--keys ended with status $?"
[ "$(head -n 1 "$work/keys.csv")" = "FormName,ControlName,PropertyName,ClassName,Text" ] && pass "header" ||
  fail "header: $(head -n 1 "$work/keys.csv")"
grep -q $'\r' "$work/keys.csv" && fail "CR in the keys: the language sources end lines with LF" || pass "LF line ends"
expect() {
  if grep -qxF -- "$1" "$work/keys.csv"; then pass "$1"; else fail "expected key: $1"; fi
}
expect "frmMain,frmMain,Caption,TfrmMain,Orvane"
expect "frmMain,btClose,Caption,TButton,Close"
expect "wwLocateDlg,FirstButton,Caption,TButton,Fi&rst"
expect "wwLocateDlg,MatchTypeGroup,Items0,TwwRadioGroup,Exact match"
expect "wwFilterDlg,wwFilterDlg,Caption,TwwFilterDlg,Filter"
expect "frmGallery,rptSummary,mvTitle,TfrxMemoView,Summary"
expect "frmGalleryChild,lbChild,Caption,TLabel,An MDI child"
# A text with a line break is one quoted field over two lines.
grep -qzF -- $'frmGallery,rptSummary,mvBody,TfrxMemoView,"Zones\nEvents"\n' "$work/keys.csv" && pass "quoted line break" ||
  fail "mvBody's two lines not quoted"
[ "$(grep -c '^frmGallery,rptSummary,pvLogo' "$work/keys.csv")" = 0 ] && pass "no key for a picture" ||
  fail "a report's picture listed"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/orvane-gallery" --keys - | cmp -s - "$work/keys.csv" &&
  pass "--keys - writes the same to the standard output" || fail "--keys - differs"

# The sample database against the keys: the whole list is read and compared.
"$bin/orvane-langdb" check "$bin/languages.mdb" --keys "$work/keys.csv" >"$work/check" 2>&1
grep -q "^Keys of .*: [0-9]* keys" "$work/check" && pass "orvane-langdb check --keys reads the list" ||
  fail "orvane-langdb check --keys: $(cat "$work/check")"

# One form, translated as the program does.
QT_QPA_PLATFORM=offscreen "$bin/orvane-gallery" --form frmMain --language-index 4 --language-column FRENCH \
  --dump-texts "$work/texts" --screenshot "$work/main.png" || fail "--form frmMain ended with status $?"
grep -qxF "TButton btClose text: &Fermer" "$work/texts" && pass "frmMain in French" ||
  fail "frmMain's texts: $(cat "$work/texts")"
grep -q "frmGallery" "$work/texts" && fail "the gallery shown with --form frmMain" || pass "frmMain alone"

out=$("$bin/orvane-gallery" --form frmNone 2>&1)
status=$?
[ "$status" = 2 ] && pass "unknown form: status 2" || fail "unknown form: status $status"
grep -qF 'no form named "frmNone"; the forms are frmMain, wwLocateDlg, wwFilterDlg, frmGallery, frmGalleryChild' \
  <<<"$out" && pass "unknown form: the names listed" || fail "unknown form: $out"

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
