#!/bin/bash
# The install as a user meets it: cmake --install into a temporary prefix (and with DESTDIR),
# every installed program run, each man page lint-clean and rendered by man -l, the bash
# completion's offers, and the Debian package built, passed by lintian, unpacked and run.
# Exits 77 (skipped) when a tool it needs is missing, unless INSTALL_CHECK_STRICT is set, as in CI.
set -u
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for tool in cmake mandoc man cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null && continue
    [ -n "${INSTALL_CHECK_STRICT:-}" ] && { echo "FAIL: $tool is not installed"; exit 1; }
    echo "skipped: $tool is not installed"
    exit 77
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pages="man1/drevolt.1 man1/briefview.1 man1/debrief.1 man1/briefplay.1 man1/drevolt-lsp.1 man1/briefedit.1 man5/briefing-source.5"
docs=share/doc/briefing-tools

# The programs of a tree run: the version, and the example mission assembled and read back.
check_programs() {  # bin folder, doc folder, what is checked
    local bin=$1 doc=$2 what=$3 program
    for program in drevolt briefview debrief briefplay drevolt-lsp briefedit; do
        [ "$("$bin/$program" --version 2>&1)" = "$program $version" ] ||
            fail "$what: $program --version does not say '$program $version'"
    done
    local run="$work/run-$what"
    mkdir -p "$run"
    cp "$doc/examples/mission.b" "$run/" || { fail "$what: no example mission"; return; }
    (cd "$run" && "$bin/drevolt" mission.b >drevolt.out) || fail "$what: drevolt mission.b failed"
    (cd "$run" && "$bin/debrief" mission.brf -o back.b) || fail "$what: debrief mission.brf failed"
    (cd "$run" && "$bin/drevolt" back.b >/dev/null && cmp -s mission.bRF back.bRF) ||
        fail "$what: the round trip through the installed programs"
    (cd "$run" && "$bin/briefplay" --html mission.html mission.bRF && [ -s mission.html ]) ||
        fail "$what: briefplay --html mission.bRF failed"
    (cd "$run" && "$bin/briefedit" back.b tag 0 'Gold Leader' && grep -qx 'tag=Gold Leader' back.b) ||
        fail "$what: briefedit back.b tag 0 failed"
}

echo "== cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/drevolt bin/briefview bin/debrief bin/briefplay bin/drevolt-lsp bin/briefedit $(printf 'share/man/%s ' $pages) \
         $docs/examples/mission.b $docs/copyright share/bash-completion/completions/{drevolt,briefview,debrief,briefplay,drevolt-lsp,briefedit}; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
check_programs "$prefix/bin" "$prefix/$docs" prefix

DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/briefing >/dev/null 2>&1 ||
    fail "cmake --install with DESTDIR"
[ -x "$work/stage/opt/briefing/bin/briefview" ] && [ -e "$work/stage/opt/briefing/share/man/man1/briefview.1" ] ||
    fail "DESTDIR and --prefix are not both kept"

echo "== man pages"
# mandoc looks for the pages a page refers to in the folder it runs in.
mkdir "$work/pages"
for page in $pages; do ln -s "$prefix/share/man/$page" "$work/pages/"; done
for page in $pages; do
    file=$prefix/share/man/$page
    lint=$(cd "$work/pages" && mandoc -Tlint "${page#*/}" 2>&1) && [ -z "$lint" ] ||
        fail "mandoc -Tlint $page: $lint"
    shown=$(MANPAGER=cat MANWIDTH=80 man -l "$file" 2>"$work/man.err") || fail "man -l $page"
    [ -s "$work/man.err" ] && fail "man -l $page says: $(cat "$work/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES FILES "SEE ALSO"; do
        grep -q "^$section\$" <<<"$shown" || fail "$page has no $section section"
    done
done
name=$(MANPAGER=cat man -M "$prefix/share/man" 5 briefing-source 2>/dev/null | grep -A1 '^NAME$' | tail -1)
grep -q 'briefing-source' <<<"$name" || fail "man -M PREFIX/share/man 5 briefing-source finds nothing"

echo "== bash completion"
mkdir -p "$work/complete/folder.b"
touch "$work/complete/"{raid.b,raid.bRF,old.BRF,notes.txt}
# The offers for a command line whose last word is being completed.
offers() {
    (cd "$work/complete" && bash --norc --noprofile -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _briefing_tools "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
        _ "$prefix/share/bash-completion/completions/$1" "$@")
}
expect_offers() {  # expected offers, then the command line
    local expected=$1
    shift
    [ "$(offers "$@")" = "$expected" ] || fail "completing '$*' offers '$(offers "$@")', not '$expected'"
}
expect_offers "folder.b raid.b " drevolt ""
expect_offers "folder.b old.BRF raid.bRF " briefview ""
expect_offers "raid.bRF " debrief "ra"
expect_offers "folder.b notes.txt old.BRF raid.b raid.bRF " debrief raid.bRF -o ""
expect_offers "--help " briefview --h
expect_offers "--help --version -o " debrief -
expect_offers "--check " drevolt --c
expect_offers "--strict " drevolt --st
expect_offers "folder.b notes.txt old.BRF raid.b raid.bRF " drevolt -o ""
expect_offers "" briefview -- -
expect_offers "--at --force --help --html --json --port --rate --serve --svg --version --watch -f -o " briefplay -
expect_offers "folder.b old.BRF raid.b raid.bRF " briefplay --json ""
expect_offers "folder.b " briefplay --svg ""
expect_offers "--help --stdio --version " drevolt-lsp -
expect_offers "--help --stdio --version " drevolt-lsp ""
expect_offers "folder.b raid.b " briefedit ""
expect_offers "--dry-run " briefedit --d
expect_offers "set shift " briefedit -n raid.b s
expect_offers "" briefedit raid.b shift 1 ""

echo "== Debian package"
if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1; then
    deb=$(ls "$work"/deb/*.deb)
    [ "$(dpkg-deb -f "$deb" Package)" = briefing-tools ] || fail "the package is not named briefing-tools"
    # The first Debian revision of the version, as its changelog says.
    package_version=$(dpkg-deb -f "$deb" Version)
    [[ $package_version == "$version"-* ]] || fail "the package version $package_version is not a revision of $version"
    # Lintian's info tags are advice; an error or a warning fails (overrides are justified in
    # cmake/debian/lintian-overrides).
    lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
        fail "lintian: $(grep -v 'running with root privileges' "$work/lintian.log")"
    dpkg-deb -f "$deb" Depends | grep -q 'libncursesw' || fail "no dependency on ncursesw: $(dpkg-deb -f "$deb" Depends)"
    dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
    for page in $pages; do [ -e "$work/root/usr/share/man/$page.gz" ] || fail "the package lacks $page.gz"; done
    changelog=$work/root/usr/$docs/changelog.Debian.gz
    [ "$(gzip -dc "$changelog" 2>/dev/null | sed -n '1s/^briefing-tools (\(.*\)).*/\1/p')" = "$package_version" ] ||
        fail "changelog.Debian.gz does not begin with the package's version $package_version"
    [ -s "$work/root/usr/$docs/copyright" ] || fail "the package has no copyright file"
    check_programs "$work/root/usr/bin" "$work/root/usr/$docs" package
else
    cat "$work/cpack.log"
    fail "cpack -G DEB"
fi

[ $failures -eq 0 ] && echo "install checks passed"
exit $((failures > 0))
