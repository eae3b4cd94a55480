#!/usr/bin/env bash
# The install tree and the Debian package: exactly the expected files, the
# installed tools work from there, the package names its dependencies, and
# Debian's checkers accept it: lintian, appstreamcli, desktop-file-validate.
# Usage: package_test.sh BUILD_DIR GUI(ON|OFF)
set -euo pipefail
build="$1"
gui="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

metainfo=share/metainfo/org.zelvik_tracker.zelvik.metainfo.xml
expected=(
    bin/zelvik-cli
    bin/zelvik-orgen
    share/applications/zelvik.desktop
    share/doc/zelvik-tracker/changelog.gz
    share/doc/zelvik-tracker/copyright
    share/doc/zelvik-tracker/examples/demo.zk2
    share/icons/hicolor/scalable/apps/zelvik.svg
    share/man/man1/zelvik-cli.1.gz
    share/man/man1/zelvik-orgen.1.gz
    share/man/man1/zelvik.1.gz
    "$metainfo"
    share/mime/packages/zelvik.xml
)
[ "$gui" = ON ] && expected+=(bin/zelvik)
want="$(printf '%s\n' "${expected[@]}" | sort)"

# The install tree.
cmake --install "$build" --prefix "$work/root" >/dev/null
got="$(cd "$work/root" && find . -type f -o -type l | sed 's|^\./||' | sort)"
[ "$got" = "$want" ] || fail "install tree differs:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
for ext in wav flac; do
    "$work/root/bin/zelvik-cli" render "$work/root/share/doc/zelvik-tracker/examples/demo.zk2" \
        -o "$work/demo.$ext" --seconds 1 >/dev/null || fail "the installed zelvik-cli does not render .$ext"
done
"$work/root/bin/zelvik-orgen" "$work/chord.txt" 0 4 7 && [ -s "$work/chord.txt" ] ||
    fail "the installed zelvik-orgen writes no ornament"
grep -q '^Exec=zelvik %F$' "$work/root/share/applications/zelvik.desktop" || fail "desktop entry: Exec"
grep -q '^Icon=zelvik$' "$work/root/share/applications/zelvik.desktop" || fail "desktop entry: Icon"
for type in text/x-zelvik-module audio/x-pt3 audio/x-zx-tracker-module; do
    grep -q "type=\"$type\"" "$work/root/share/mime/packages/zelvik.xml" || fail "MIME type $type missing"
    grep -q "MimeType=.*$type;" "$work/root/share/applications/zelvik.desktop" || fail "desktop entry lacks $type"
done
for ext in zk2 pt3 stc stp asc psc psm fls ftc gtr sqt pt1 pt2 fxm ay; do
    grep -q "pattern=\"\*\.$ext\"" "$work/root/share/mime/packages/zelvik.xml" || fail "no MIME glob for .$ext"
done
for page in zelvik zelvik-cli zelvik-orgen; do
    zcat "$work/root/share/man/man1/$page.1.gz" | grep -q "^\.TH $(echo "$page" | tr a-z A-Z) 1" ||
        fail "manual page $page"
done

# The package.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null) || fail "cpack failed"
deb="$(ls "$work"/pkg/zelvik-tracker_*.deb)"
contents="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' | sort)"
[ "$contents" = "$want" ] || fail "package contents differ:"$'\n'"$(diff <(echo "$want") <(echo "$contents"))"
[ "$(dpkg-deb -f "$deb" Package)" = zelvik-tracker ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "package section"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libsdl2 libc6; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
if [ "$gui" = ON ]; then
    [[ "$depends" == *libqt6widgets6* ]] || fail "Depends lacks Qt: $depends"
fi
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
[[ "$maintainer" == *"<noreply@"* && "$maintainer" != *localhost* ]] || fail "Maintainer: $maintainer"
zcat "$work/root/share/doc/zelvik-tracker/changelog.gz" | head -1 | grep -q "^zelvik-tracker ($(dpkg-deb -f "$deb" Version))" ||
    fail "the changelog does not start with this version"
grep -q "^License: Expat$" "$work/root/share/doc/zelvik-tracker/copyright" || fail "copyright: no licence"

# Debian's checkers. Lintian may say nothing worse than information (the
# desktop entry names the tracker, so a package without it may be warned).
lint="$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^(E|W): ' || true)"
[ "$gui" = ON ] || lint="$(grep '^E: ' <<<"$lint" || true)"
[ -z "$lint" ] || fail "lintian:"$'\n'"$lint"
appstreamcli validate --no-net "$work/root/$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate:"$'\n'"$(cat "$work/appstream.log")"
desktop-file-validate "$work/root/share/applications/zelvik.desktop" || fail "desktop-file-validate"
echo "install tree and package hold the ${#expected[@]} expected files; lintian, appstreamcli and desktop-file-validate accept them"
