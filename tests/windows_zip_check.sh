#!/bin/bash
# The Windows zip as a user unpacks it: every file in its place, the six programs needing no DLL
# beyond Windows' own (the C++ and GCC runtimes linked in), and each of them running from there.
# usage: windows_zip_check.sh BUILD_DIR WINE_RUN
set -euo pipefail
build=$1 wine_run=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP --config CPackConfig.cmake -B "$work/package" >/dev/null)
zip=$(ls "$work"/package/briefing-tools-*-win64.zip)
unzip -q "$zip" -d "$work/unpacked"
top=$(ls -d "$work"/unpacked/briefing-tools-*-win64)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
programs=(drevolt briefview debrief briefplay drevolt-lsp briefedit)
for f in "${programs[@]/#/bin/}" doc/README.md doc/copyright examples/mission.b editors/neovim/drevolt-lsp.lua \
         editors/helix/languages.toml doc/man/drevolt.1.html doc/man/briefing-source.5.html; do
  case $f in bin/*) f=$f.exe ;; esac
  [ -s "$top/$f" ] || fail "$f is missing from the zip"
done
# Windows' own libraries, which every Windows has.
own='^(KERNEL32|USER32|msvcrt|WS2_32|bcrypt)\.dll$'
for p in "${programs[@]}"; do
  exe=$top/bin/$p.exe
  x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | while read -r dll; do
    [[ $dll =~ $own ]] || echo "$p.exe needs $dll"
  done | grep . && failures=$((failures + 1))
  "$wine_run" "$exe" --version | grep -q "1\." || fail "$p.exe --version did not run from the zip"
done
grep -q 'href="briefing-source.5.html"' "$top/doc/man/drevolt.1.html" || fail "drevolt's page does not link the source format's"
echo "$((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
[ "$failures" -eq 0 ]
