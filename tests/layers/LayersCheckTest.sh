#!/usr/bin/env bash
# The layer check finds an upward include and a circle in a small tree, and passes a sound one.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{frame,localisation,settings} "$tree"/src/platform/{packs,vcl} "$tree"/tools/gallery
echo '#include "localisation/Tr.h"' >"$tree/src/frame/Main.cpp"
# The tools stand above the program: the gallery shows its main window.
echo '#include "frame/Main.cpp"' >"$tree/tools/gallery/Gallery.cpp"
echo '#include "settings/Settings.h"' >"$tree/src/localisation/Tr.h"
: >"$tree/src/settings/Settings.h"
out=$(python3 "$check" "$tree") || { echo "a sound tree failed: $out"; exit 1; }

echo '#include "localisation/Tr.h"' >"$tree/src/platform/vcl/Forms.h"
echo '#include "settings/B.h"' >"$tree/src/settings/A.h"
echo '#include "settings/A.h"' >"$tree/src/settings/B.h"
echo '#include "gallery/Gallery.cpp"' >"$tree/src/frame/Tools.h"
# Relative and angle-bracket names of our own headers count too.
echo '#include "../../frame/Main.cpp"' >"$tree/src/platform/packs/Relative.h"
echo '#include <localisation/Tr.h>' >"$tree/src/platform/packs/Angle.h"
echo '#include <QString>' >"$tree/src/platform/packs/Qt.h"
if out=$(python3 "$check" "$tree"); then echo "faults not found: $out"; exit 1; fi
grep -q 'src/platform/vcl/Forms.h -> src/localisation/Tr.h: src/platform/vcl may not include src/localisation' <<<"$out" ||
  { echo "upward include not reported: $out"; exit 1; }
grep -q 'src/frame/Tools.h -> tools/gallery/Gallery.cpp: src/frame may not include tools/gallery' <<<"$out" ||
  { echo "the program including a tool not reported: $out"; exit 1; }
grep -q 'src/platform/packs/Relative.h -> src/frame/Main.cpp: src/platform/packs may not include src/frame' <<<"$out" ||
  { echo "relative include not reported: $out"; exit 1; }
grep -q 'src/platform/packs/Angle.h -> src/localisation/Tr.h: src/platform/packs may not include src/localisation' <<<"$out" ||
  { echo "angle-bracket include not reported: $out"; exit 1; }
grep -q 'circle: src/settings/A.h -> src/settings/B.h -> src/settings/A.h' <<<"$out" ||
  { echo "circle not reported: $out"; exit 1; }
echo ok
