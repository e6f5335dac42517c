#!/usr/bin/env bash
# Installs what the interoperability tests read files with into the build folder: the independent
# Access reader (the npm package mdb-reader, pinned), and the XLIFF 1.2 strict schema that Debian's
# php-symfony-translation ships (unpacked from the package, which is not installed). Does nothing
# for what is already there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
schemas=$build/xliff-schema
if [ ! -f "$schemas/xliff-core-1.2-strict.xsd" ]; then
  echo "setup: unpacking the XLIFF 1.2 schema from php-symfony-translation" >&2
  download=$(mktemp -d)
  chmod 755 "$download" # apt-get download fetches as its own user
  (cd "$download" && apt-get download -qq php-symfony-translation >&2)
  dpkg-deb -x "$download"/php-symfony-translation_*.deb "$download/tree"
  mkdir -p "$schemas"
  from=$(dirname "$(find "$download/tree" -name xliff-core-1.2-strict.xsd | head -n 1)")
  # The schema imports xml.xsd from the web; the package has it beside it.
  sed 's#http://www.w3.org/2001/xml.xsd#xml.xsd#' "$from/xliff-core-1.2-strict.xsd" >"$schemas/xliff-core-1.2-strict.xsd"
  cp "$from/xml.xsd" "$schemas/"
  rm -rf "$download"
fi
dest=$build/npm
version=3.2.0
if [ -f "$dest/node_modules/mdb-reader/package.json" ] &&
   grep -q "\"version\": \"$version\"" "$dest/node_modules/mdb-reader/package.json"; then
  exit 0
fi
mkdir -p "$dest"
[ -f "$dest/package.json" ] || echo '{"name":"orvane-test-readers","private":true}' >"$dest/package.json"
echo "setup: installing mdb-reader@$version with npm" >&2
npm install --prefix "$dest" --no-audit --no-fund --silent "mdb-reader@$version" >&2
