#!/usr/bin/env bash
# Starts the gallery in a real X display (Xvfb) with a database built for the test, and checks what a
# user sees: the translated window title, and texts read back from the widgets of several classes.
# Usage: GalleryTest.sh BIN_DIR SOURCE_DIR (run under xvfb-run).
set -uo pipefail
bin=$1
sources=$2
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The sample sources built into a database of another name and place, with rows for keys the
# translator never reads, in every language: none of their texts may appear.
cp -r "$sources/data/languages" "$work/sources"
languages=$(($(head -n 1 "$work/sources/FormStrings.csv" | tr ',' '\n' | wc -l) - 3))
for decoy in "edName,Hint,an edit box has no hint key" "hmComment,Hint,a hint memo has no hint key" \
  "rptSummary,pvLogo,a picture takes no text"; do
  IFS=, read -r control property why <<<"$decoy"
  printf 'frmGallery,%s,%s' "$control" "$property"
  for _ in $(seq "$languages"); do printf ',NOT READ: %s' "$why"; done
  echo
done >>"$work/sources/FormStrings.csv"
"$bin/orvane-langdb" build "$work/sources" "$work/test.mdb" >/dev/null || { echo "FAIL: cannot build"; exit 1; }
"$bin/orvane-langdb" query "$work/test.mdb" "select FRENCH from FormStrings where PropertyName='pvLogo'" |
  grep -q 'NOT READ: a picture' || fail "the rows no key asks for are not in the test database"
title=$("$bin/orvane-langdb" query "$work/test.mdb" \
  "select FRENCH from FormStrings where FormName='frmGallery' and ControlName='frmGallery' and PropertyName='Caption'" |
  sed -n 's/^  \["\(.*\)"\]$/\1/p')
[ -n "$title" ] || fail "no French title in the database"

# The gallery as a user starts it stays open with its translated title.
"$bin/orvane-gallery" "$work/test.mdb" --language-index 4 --language-column FRENCH &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
[ -n "$wid" ] && pass "window titled '$title'" || fail "no window titled '$title'"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=

# The same window on the display, its texts written once it is shown; then it ends by itself.
timeout 60 "$bin/orvane-gallery" "$work/test.mdb" --language-index 4 --language-column FRENCH \
  --dump-texts "$work/texts"
status=$?
[ "$status" = 0 ] && pass "--dump-texts ends with status 0" || fail "--dump-texts ended with status $status"

# What the widgets show, one line per component: class, name, then its texts.
expect() {
  if grep -qxF -- "$1" "$work/texts"; then pass "$1"; else fail "expected line: $1"; fi
}
expect_not() {
  if grep -qF -- "$1" "$work/texts"; then fail "unexpected: $1"; else pass "no '$1'"; fi
}
fr() {
  "$bin/orvane-langdb" query "$work/test.mdb" \
    "select FRENCH from FormStrings where FormName='$1' and ControlName='$2' and PropertyName='$3'" |
    sed -n 's/^  \["\(.*\)"\]$/\1/p'
}
expect "TButton btOk text: $(fr frmGallery btOk Caption)"
expect "TButton btOk tooltip: $(fr frmGallery btOk Hint)"
expect "TEdit edName placeholder: $(fr frmGallery edName TextHint)"
expect "TRadioGroup rgSize title: $(fr frmGallery rgSize Caption)"
expect "TRadioGroup rgSize entry 2: $(fr frmGallery rgSize Items2)"
expect "TTabSheet tsPacks tab: $(fr frmGallery tsPacks Caption)"
expect "TdxBarButton bbtnRefresh text: $(fr frmGallery bbtnRefresh Caption)"
expect "TLabel lbChild text: $(fr frmGalleryChild lbChild Caption)"
expect "TLabel lbWelcome text: $(fr frmGallery lbWelcome Caption)"
# Captions on title bars and headers, the MDI child's frame and tooltips of every kind.
expect "TdxDockPanel dpTools caption: $(fr frmGallery dpTools Caption)"
expect "TdxBar barMain caption: $(fr frmGallery barMain Caption)"
expect "TdxNavBarGroup nbgGeneral header: $(fr frmGallery nbgGeneral Caption)"
expect "TdxNavBarGroup nbgGeneral header tooltip: $(fr frmGallery nbgGeneral Hint)"
expect "TfrmGalleryChild frmGalleryChild title: $(fr frmGalleryChild frmGalleryChild Caption)"
expect "TfrmGalleryChild frmGalleryChild tooltip: $(fr frmGalleryChild frmGalleryChild Hint)"
expect "TdxBarEdit beSearch tooltip: $(fr frmGallery beSearch Hint)"
expect "TdxBarButton bbtnZoomIn tooltip: $(fr frmGallery bbtnZoomIn Hint)"
expect "TcxTabSheet cxtsGeneral tab tooltip: $(fr frmGallery cxtsGeneral Hint)"
expect "TdxRibbonBackstageViewGalleryControl bvgRecent entry 0 tooltip: $(fr frmGallery bvgiRecent Hint)"
expect_not "NOT READ"

# Every caption and hint of the gallery's forms that the translator reads is somewhere on the screen:
# a caption as a text of its component, a hint as one of its tooltips. Accelerator marks aside.
shown() { # component, property, text
  awk -v name="$1" -v property="$2" -v text="$3" '
    BEGIN { gsub(/&/, "", text) }
    {
      split($0, words, " ")
      cut = index($0, ": ")
      what = substr($0, length(words[1]) + length(words[2]) + 3, cut - length(words[1]) - length(words[2]) - 3)
      shown = substr($0, cut + 2)
      gsub(/&/, "", shown)
      tip = what ~ /tooltip$/
      if (words[2] == name && shown == text && tip == (property == "Hint")) found = 1
    }
    END { exit !found }' "$work/texts"
}
rows=0
for form in frmGallery frmGalleryChild; do
  while IFS=$'\t' read -r name property text; do
    case "$property" in Caption | Hint) ;; *) continue ;; esac
    case "$text" in "NOT READ"*) continue ;; esac
    shown "$name" "$property" "$text" || fail "$form $name $property not shown: $text"
    rows=$((rows + 1))
  done < <("$bin/orvane-langdb" query "$work/test.mdb" \
    "select ControlName, PropertyName, FRENCH from FormStrings where FormName='$form'" |
    sed -n 's/^  \["\([^"]*\)", "\([^"]*\)", "\(.*\)"\],\{0,1\}$/\1\t\2\t\3/p' | sed 's/\\"/"/g; s/\\\\/\\/g')
done
[ "$rows" -gt 100 ] && pass "$rows captions and hints shown" || fail "only $rows captions and hints read"

# A component of every class the translator has a rule for, owned by the gallery.
for class in TdxBarManager TdxDockingManager TdxNavBar TDBText TDBGridEh TAction TMenuItem TToolButton \
  TSpeedButton TGroupBox TTabSheet TBitBtn TStaticText TRadioButton TDBCheckBox TDataSetInsert TDataSetDelete \
  TDataSetEdit TDataSetPost TDataSetCancel TdxDockPanel TdxBarSubItem TdxBarLargeButton TdxBarEdit TColorButton \
  TcxLabel TcxButton TdxNavBarGroup TdxNavBarItem TcxBarEditItem TcxTabSheet TdxRibbonBackstageViewGalleryItem \
  TdxRibbonBackstageViewTabSheet TwwCheckBox TwwRadioButton TdxBarButton TdxBarStatic TdxBarDateCombo \
  TdxBarSpinEdit TLabel TButton TCheckBox TPanel TwwFilterDialog TwwLocateDialog TdxRibbonTab TdxBar \
  TIntegerField TLargeIntField TWordField TSmallintField TWideStringField TDateTimeField TStringField \
  TAutoIncField TBooleanField TBCDField TCurrencyField TFloatField TWideMemoField TRadioGroup TDBRadioGroup \
  TwwRadioGroup TDBComboBox TDBComboBoxEh TListBox TCheckListBox TTabControl TListView TOpenDialog TSaveDialog \
  TBrowseURL TEdit TComboBox THintMemo TMemo TcxRadioGroup TcxCheckGroup TcxCheckComboBox TfrxReport; do
  grep -q "^$class [A-Za-z]* owned by: frmGallery\$" "$work/texts" || fail "no $class on the gallery"
  classes=$((${classes:-0} + 1))
done
pass "$classes classes checked"

# A bad option is refused with a message and a non-zero status.
if "$bin/orvane-gallery" --language-index 99 2>"$work/err"; then fail "--language-index 99 accepted"
else grep -q 'language-index' "$work/err" && pass "bad index refused" || fail "no message for a bad index"; fi

[ "$failures" = 0 ] && echo "all checks passed" || echo "$failures checks failed"
exit "$failures"
