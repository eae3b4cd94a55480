#!/usr/bin/env bash
# The install tree and the Debian package: exactly the expected files, the
# installed tool works from there, the package names its dependencies.
# Usage: package_test.sh BUILD_DIR GUI(ON|OFF)
set -euo pipefail
build="$1"
gui="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
    bin/orgen
    bin/zelvik-cli
    share/applications/zelvik.desktop
    share/doc/zelvik-tracker/examples/demo.zk2
    share/icons/hicolor/scalable/apps/zelvik.svg
    share/man/man1/zelvik-cli.1.gz
    share/man/man1/zelvik.1.gz
    share/mime/packages/zelvik.xml
)
[ "$gui" = ON ] && expected+=(bin/zelvik)
want="$(printf '%s\n' "${expected[@]}" | sort)"

# The install tree.
cmake --install "$build" --prefix "$work/root" >/dev/null
got="$(cd "$work/root" && find . -type f -o -type l | sed 's|^\./||' | sort)"
[ "$got" = "$want" ] || fail "install tree differs:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
"$work/root/bin/zelvik-cli" render "$work/root/share/doc/zelvik-tracker/examples/demo.zk2" \
    -o "$work/demo.wav" --seconds 1 >/dev/null || fail "the installed zelvik-cli does not render"
grep -q '^Exec=zelvik %F$' "$work/root/share/applications/zelvik.desktop" || fail "desktop entry: Exec"
grep -q '^Icon=zelvik$' "$work/root/share/applications/zelvik.desktop" || fail "desktop entry: Icon"
for type in text/x-zelvik-module audio/x-pt3 audio/x-zx-tracker-module; do
    grep -q "type=\"$type\"" "$work/root/share/mime/packages/zelvik.xml" || fail "MIME type $type missing"
    grep -q "MimeType=.*$type;" "$work/root/share/applications/zelvik.desktop" || fail "desktop entry lacks $type"
done
for ext in zk2 pt3 stc stp asc psc psm fls ftc gtr sqt pt1 pt2 fxm ay; do
    grep -q "pattern=\"\*\.$ext\"" "$work/root/share/mime/packages/zelvik.xml" || fail "no MIME glob for .$ext"
done
for page in zelvik zelvik-cli; do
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
echo "install tree and package hold the ${#expected[@]} expected files"
