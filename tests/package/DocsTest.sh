#!/usr/bin/env bash
# The manual pages against the programs themselves: every command and option their --help lists, and
# every logging category and ORVANE_ variable the sources read, is documented where a reader looks.
# Usage: DocsTest.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A page as a reader sees it, one paragraph tag or synopsis per line (no wrapping).
render() { MANWIDTH=1000 man -l "$src/docs/man/$1.1" 2>/dev/null; }
# The lines of one section of a rendered page.
section() { sed -n "/^$2\$/,/^[A-Z]/p" <<<"$1"; }

langdb=$(render orvane-langdb)
commands=$("$bin/orvane-langdb" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "orvane-langdb --help lists no commands"
for command in $commands; do
  entry=$(section "$langdb" COMMANDS | grep -m 1 "^       $command ")
  if [ -z "$entry" ]; then
    fail "orvane-langdb(1) has no entry for '$command'"
    continue
  fi
  # The entry starts with the synopsis the tool's help gives (quotes as the shell reads them), so that
  # the arguments, their order and the value names agree; it may go on with more options.
  synopsis=$("$bin/orvane-langdb" --help | sed -n "s/^  \($command .*\)/\1/p" | tr -d '"')
  [[ "$entry" == "       $synopsis" || "$entry" == "       $synopsis "* ]] ||
    fail "orvane-langdb(1): '$command' reads '${entry#       }', its help '$synopsis'"
  # Every option of the command stands in its synopsis line.
  for option in $("$bin/orvane-langdb" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    [ "$option" = --help ] && continue
    grep -q -- "$option\b" <<<"$entry" || fail "orvane-langdb(1): '$command' lacks $option"
  done
done

gallery=$(section "$(render orvane-gallery)" OPTIONS)
gallery_options=$("$bin/orvane-gallery" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$gallery_options" ] || fail "orvane-gallery --help lists no options"
for option in $gallery_options; do
  grep -q -- "^       $option\b" <<<"$gallery" || fail "orvane-gallery(1) does not describe $option"
done

orvane=$(render orvane)
categories=$(grep -rhoP 'Q_LOGGING_CATEGORY\(\w+, "\K[^"]+' "$src/src" "$src/tools" | sort -u)
[ -n "$categories" ] || fail "no logging categories found in the sources"
for category in $categories; do
  grep -q "^       $category\$" <<<"$(section "$orvane" DIAGNOSTICS)" || fail "orvane(1) does not describe $category"
done
variables=$(grep -rhoP 'getenv\("\KORVANE_\w+' "$src/src" "$src/tools" | sort -u)
for variable in $variables; do
  grep -q "^       $variable\$" <<<"$(section "$orvane" ENVIRONMENT)" || fail "orvane(1) does not describe $variable"
done

[ "$failures" = 0 ] && echo "the manual pages cover every command, option, category and variable"
exit "$failures"
