#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built, without installing it: the package is
# unpacked into a temporary root, and the programs are started from there through the links in
# usr/bin, as a user would start them. Builds nothing. Needs a display for the program's window:
# run under xvfb-run.
# Usage: PackageTest.sh DEB
set -uo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: $deb does not unpack"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)

# 1. The package's name, fields and control members.
[ "$(basename "$deb")" = "orvane_${version}_${arch}.deb" ] && pass "named orvane_${version}_${arch}.deb" ||
  fail "named $(basename "$deb"), not orvane_${version}_${arch}.deb"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libgettextpo0 libc6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# The program reads Access files with its own reader: libmdb is only the tests' oracle.
! grep -q "\blibmdb" <<<"$depends" && pass "Depends has no libmdb" || fail "Depends names libmdb: $depends"
# Versions on the libraries are what dpkg-shlibdeps adds; a hand-kept list would not have them.
grep -qE 'libqt6widgets6 \(>= [0-9]' <<<"$depends" && pass "Depends computed from the libraries: $depends" ||
  fail "Depends has no library versions: $depends"
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null)" = /etc/orvane/machine.reg ] &&
  pass "machine.reg is a conffile" || fail "conffiles does not list /etc/orvane/machine.reg alone"
# The maintainer scripts register and withdraw the language alternatives, and nothing else.
members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep . | sort | tr '\n' ' ')
[ "$members" = "conffiles control md5sums postinst prerm " ] && pass "control members: $members" ||
  fail "control members: $members (expected conffiles, control, md5sums, postinst, prerm)"
mkdir -p "$work/control"
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm; do
  sh -n "$work/control/$script" || fail "$script is not valid sh"
  [ -x "$work/control/$script" ] || fail "$script is not executable"
done

# 2. One application folder; relative links in usr/bin that lead into it from any root.
for file in opt/orvane/orvane opt/orvane/orvane-langdb opt/orvane/orvane-gallery; do
  [ -f "$root/$file" ] && [ -x "$root/$file" ] || fail "no program $file"
done
tags="en_US fr de ru he zh_CN zh_TW"
for tag in $tags; do
  [ -f "$root/opt/orvane/languages/$tag.mdb" ] || fail "no opt/orvane/languages/$tag.mdb"
done
shipped=$(cd "$root/opt/orvane/languages" && ls | tr '\n' ' ')
[ "$shipped" = "de.mdb en_US.mdb fr.mdb he.mdb ru.mdb zh_CN.mdb zh_TW.mdb " ] || fail "opt/orvane/languages holds $shipped"
# languages.mdb is the alternatives' link, made by postinst; a file of the package there would clash.
[ ! -e "$root/opt/orvane/languages.mdb" ] && [ ! -L "$root/opt/orvane/languages.mdb" ] ||
  fail "the package holds opt/orvane/languages.mdb"
for file in "opt/orvane/Pictures/Software Pictures/QV_About.jpg" etc/orvane/machine.reg \
  usr/share/doc/orvane/copyright usr/share/lintian/overrides/orvane \
  usr/share/bash-completion/completions/orvane-langdb usr/share/bash-completion/completions/orvane \
  usr/share/bash-completion/completions/orvane-gallery; do
  [ -f "$root/$file" ] || fail "no $file"
done
for program in orvane orvane-langdb orvane-gallery; do
  target=$(readlink "$root/usr/bin/$program")
  [ "$target" = "../../opt/orvane/$program" ] || fail "usr/bin/$program links to '$target'"
done
[ "$failures" = 0 ] && pass "files in place, links relative"

# 3. The maintainer scripts as dpkg runs them, on a folder of alternatives of their own: a wrapper first
# on PATH gives update-alternatives that folder and its records, and puts /opt paths under the
# unpacked root. Nothing on this machine is touched.
alternatives=$work/alternatives
admin=$work/alternatives-admin
mkdir -p "$work/wrapper" "$alternatives" "$admin"
cat >"$work/wrapper/update-alternatives" <<'EOF_WRAPPER'
#!/usr/bin/env bash
args=()
for a in "$@"; do
  [[ $a == /opt/* ]] && a=$ORVANE_TEST_ROOT$a
  args+=("$a")
done
exec /usr/bin/update-alternatives --altdir "$ORVANE_TEST_ALTDIR" --admindir "$ORVANE_TEST_ADMINDIR" "${args[@]}"
EOF_WRAPPER
chmod +x "$work/wrapper/update-alternatives"
export ORVANE_TEST_ROOT=$root ORVANE_TEST_ALTDIR=$alternatives ORVANE_TEST_ADMINDIR=$admin
maintainer() { # maintainer SCRIPT ARGUMENTS...
  PATH=$work/wrapper:$PATH "$work/control/$1" "${@:2}" >>"$work/maintainer.log" 2>&1 ||
    fail "$* failed: $(cat "$work/maintainer.log")"
}
alternative() { # the alternatives' state: mode and chosen database, as update-alternatives --query says
  "$work/wrapper/update-alternatives" --query orvane-languages 2>/dev/null |
    sed -n -e 's/^Status: //p' -e "s|^Value: $root|Value: |p" | paste -sd ' '
}
maintainer postinst configure
[ "$(alternative)" = "auto Value: /opt/orvane/languages/en_US.mdb" ] &&
  pass "postinst registers the languages, English chosen" || fail "after postinst: $(alternative)"
registered=$("$work/wrapper/update-alternatives" --list orvane-languages | sed "s|^$root/opt/orvane/languages/||" | sort | tr '\n' ' ')
[ "$registered" = "$shipped" ] && pass "every shipped database is an alternative" ||
  fail "alternatives: $registered; shipped: $shipped"
[ "$(realpath "$root/opt/orvane/languages.mdb")" = "$root/opt/orvane/languages/en_US.mdb" ] ||
  fail "opt/orvane/languages.mdb leads to $(realpath "$root/opt/orvane/languages.mdb")"

# 4. The tool through its link: the version of the package, the database beside it sound.
[ "$("$root/usr/bin/orvane-langdb" --version)" = "orvane-langdb $version" ] && pass "orvane-langdb --version" ||
  fail "orvane-langdb --version says '$("$root/usr/bin/orvane-langdb" --version 2>&1)'"
"$root/usr/bin/orvane-langdb" check "$root/opt/orvane/languages.mdb" >"$work/check.txt" 2>&1 &&
  pass "check of the installed database" || fail "check of the installed database: $(cat "$work/check.txt")"

# 5. The program through its link, on the installed machine registry: the sample's English caption
# of frmMain as its title (the application folder is the link's target), closed with Enter.
caption_in() { # caption_in DATABASE COLUMN: frmMain's caption in that column
  "$root/usr/bin/orvane-langdb" query "$1" \
    "select $2 from FormStrings where FormName='frmMain' and ControlName='frmMain' and PropertyName='Caption'" |
    sed -n 's/^  \["\(.*\)"\]$/\1/p'
}
# Starts the program, waits for a window titled CAPTION, closes it with Enter; the log in LOG.
shows_title() { # shows_title CAPTION LOG
  env -u QT_QPA_PLATFORM ORVANE_MACHINE_REG="$root/etc/orvane/machine.reg" ORVANE_USER_REG="$work/user.reg" \
    QT_LOGGING_RULES=orvane.startup.debug=true "$root/usr/bin/orvane" 2>"$2" &
  pid=$!
  local wid status=124
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  if [ -n "$1" ] && [ -n "$wid" ]; then
    pass "window titled '$1'"
    xdotool windowactivate --sync "$wid" key --clearmodifiers Return 2>/dev/null || xdotool key Return
    for _ in $(seq 1 100); do
      if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        break
      fi
      sleep 0.1
    done
    [ "$status" = 0 ] && pass "Enter closes it, status 0" || fail "Enter did not end the program with status 0 ($status)"
  else
    fail "no window titled '$1': $(cat "$2")"
    kill "$pid" 2>/dev/null
  fi
  pid=
}
caption=$(caption_in "$root/opt/orvane/languages.mdb" ENGLISH_US)
[ -n "$caption" ] || fail "no caption of frmMain in the installed database"
shows_title "$caption" "$work/orvane.log"
grep -qx "orvane.startup: application folder $(realpath "$root/opt/orvane")/" "$work/orvane.log" &&
  grep -qx 'orvane.startup: provider Microsoft.Jet.OLEDB.4.0' "$work/orvane.log" &&
  pass "application folder /opt/orvane, the Jet provider of machine.reg" ||
  fail "start-up log: $(cat "$work/orvane.log")"

# 6. The administrator chooses French: the window is French. An upgrade (the old prerm, then the new
# postinst) keeps that choice; removal withdraws every alternative and leaves nothing behind.
french=$(caption_in "$root/opt/orvane/languages/en_US.mdb" FRENCH)
[ -n "$french" ] && [ "$french" != "$caption" ] || fail "no French caption of frmMain apart from the English one"
"$work/wrapper/update-alternatives" --set orvane-languages /opt/orvane/languages/fr.mdb >>"$work/maintainer.log" 2>&1
shows_title "$french" "$work/orvane-fr.log"
maintainer prerm upgrade "$version"
maintainer postinst configure "$version"
[ "$(alternative)" = "manual Value: /opt/orvane/languages/fr.mdb" ] && pass "an upgrade keeps the French choice" ||
  fail "after an upgrade: $(alternative)"
maintainer prerm remove
left=$(find "$alternatives" "$admin" -mindepth 1; find "$root" -name languages.mdb)
[ -z "$left" ] && pass "removal leaves no alternative, record or link" || fail "left after removal: $left"
# Back as installed, for the checks that follow.
maintainer postinst configure

# 7. Manual pages: one for each command, compressed, rendered without a warning.
for program in orvane orvane-langdb orvane-gallery; do
  page=$root/usr/share/man/man1/$program.1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page for $program"
    continue
  fi
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] && pass "man $program renders cleanly" || fail "man $program: $warnings"
done

# 8. Desktop entries: valid, and their command and icon are in the package.
for entry in orvane orvane-gallery; do
  file=$root/usr/share/applications/$entry.desktop
  if ! desktop-file-validate "$file" >"$work/validate.txt" 2>&1 || [ -s "$work/validate.txt" ]; then
    fail "$entry.desktop: $(cat "$work/validate.txt")"
    continue
  fi
  exec_line=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$file")
  icon=$(sed -n 's/^Icon=//p' "$file")
  [ -L "$root/usr/bin/$exec_line" ] || fail "$entry.desktop runs '$exec_line', not a program in usr/bin"
  for size in 48x48/apps/$icon.png 256x256/apps/$icon.png scalable/apps/$icon.svg; do
    [ -f "$root/usr/share/icons/hicolor/$size" ] || fail "$entry.desktop: no icon hicolor/$size"
  done
  for size in 48 256; do
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
    [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x$size" ] || fail "$icon.png in ${size}x$size is not that size"
  done
done
# The gallery has no language selector: its entry says what it shows instead of offering a choice.
grep -qi 'choice\|choose' "$root/usr/share/applications/orvane-gallery.desktop" &&
  fail "orvane-gallery.desktop offers a choice of language: $(grep -i '^Comment' "$root/usr/share/applications/orvane-gallery.desktop")"
[ "$failures" = 0 ] && pass "desktop entries valid, with their programs and icons"

# 9. The completion from the tree, on the installed database.
columns=$(bash -c '
  source "$1"
  COMP_WORDS=("$2" export "$3" ""); COMP_CWORD=3; _orvane_langdb; echo "${COMPREPLY[*]}"' _ \
  "$root/usr/share/bash-completion/completions/orvane-langdb" "$root/usr/bin/orvane-langdb" \
  "$root/opt/orvane/languages.mdb")
[[ " $columns " == *" ENGLISH_US "*" FRENCH "* ]] && pass "completion offers the database's columns" ||
  fail "completion offered '$columns'"
# The program's and the gallery's, as installed: a language code, the gallery's forms.
codes=$(bash -c 'source "$1"; COMP_LINE="orvane /Lf"; COMP_POINT=${#COMP_LINE}; _orvane; echo "${COMPREPLY[*]}"' _ \
  "$root/usr/share/bash-completion/completions/orvane")
[ "$codes" = /Lfre ] && pass "orvane /Lf completes to /Lfre" || fail "orvane /Lf offered '$codes'"
forms=$(bash -c 'source "$1"; COMP_WORDS=("$2" --form ""); COMP_CWORD=2; _orvane_gallery; echo "${COMPREPLY[*]}"' _ \
  "$root/usr/share/bash-completion/completions/orvane-gallery" "$root/usr/bin/orvane-gallery")
[[ " $forms " == *" frmMain "* ]] && pass "orvane-gallery --form offers the forms" || fail "orvane-gallery --form offered '$forms'"

# 10. Lintian: no error and no warning left but those the override file keeps, with their reasons.
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1
lintian_status=$?
if [ "$lintian_status" != 0 ] || grep -qE '^[EW]: ' "$work/lintian.txt"; then
  fail "lintian (status $lintian_status): $(grep -v '^[IPX]: ' "$work/lintian.txt")"
else
  pass "lintian: no errors or warnings"
fi
grep -E '^[IPX]: ' "$work/lintian.txt" | sed 's/^/  lintian /'
while read -r tag; do
  grep -q "^# " <<<"$(grep -B1 -F "$tag" "$root/usr/share/lintian/overrides/orvane" | head -n 1)" ||
    fail "override without a reason above it: $tag"
done < <(grep -v -e '^#' -e '^$' "$root/usr/share/lintian/overrides/orvane")

[ "$failures" = 0 ] && echo "all package checks passed"
exit "$failures"
