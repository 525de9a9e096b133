#!/usr/bin/env bash
# Makes the Debian package of the build and looks inside: the program, its own files, the
# desktop entries and the manual page are in it, and its dependencies name the libraries
# it links (worked out by dpkg-shlibdeps) and the packages it opens at run time.
#   package_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" ||
    fail "cpack failed: $(cat "$scratch/cpack.log")"
package=$(ls "$scratch"/kestsss_*.deb)

files=$(dpkg-deb -c "$package" | awk '{print $6}')
for file in ./usr/bin/kestsss ./usr/libexec/kestsss/kestsss-metafile ./usr/libexec/kestsss/kestsss-guard ./usr/share/kestsss/ow!.wav ./usr/share/kestsss/kestsss-default.wav \
    ./usr/share/applications/kestsss.desktop ./usr/share/applications/screensavers/kestsss.desktop \
    ./usr/share/man/man1/kestsss.1.gz ./usr/share/kestsss/KESTS_SS.HLP ./usr/share/kestsss/HOWTOUSE.HLP \
    ./usr/share/icons/hicolor/32x32/apps/kestsss.png ./usr/share/icons/hicolor/48x48/apps/kestsss.png \
    ./usr/libexec/xscreensaver/kestsss ./usr/share/xscreensaver/config/kestsss.xml \
    ./usr/share/icons/hicolor/16x16/apps/kestsss.png ./usr/share/icons/hicolor/22x22/apps/kestsss.png \
    ./usr/share/icons/hicolor/24x24/apps/kestsss.png ./usr/share/icons/hicolor/scalable/apps/kestsss.svg \
    ./usr/share/doc/kestsss/copyright ./usr/share/doc/kestsss/changelog.gz; do
    grep -qxF "$file" <<<"$files" || fail "the package lacks $file"
done
# Nothing of the build tree's own (tests, benchmarks, libraries) goes into the package.
extra=$(grep -v -E '^\./usr/((bin/)?|bin/kestsss|libexec/(kestsss/(kestsss-metafile|kestsss-guard)?)?|libexec/(xscreensaver/(kestsss)?)?|share/((kestsss|applications|man|icons|doc|xscreensaver)(/.*)?)?)$' <<<"$files" || true)
[ -z "$extra" ] || fail "the package holds more: $extra"

depends=$(dpkg-deb -f "$package" Depends)
for needed in libqt6widgets6 libsdl2-mixer-2.0-0 libcdio19 libwmf-0.2-7 libx11-6 \
    qt6-qpa-plugins timgm6mb-soundfont fonts-urw-base35 libqt6sql6-sqlite; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# One version number: the package's is the program's own.
version=$(dpkg-deb -f "$package" Version)
[ "$version" = "$("$build/kestsss" --version | sed -n '1s/.* //p')" ] ||
    fail "the package's version $version is not the program's: $("$build/kestsss" --version)"
zcat <(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/doc/kestsss/changelog.gz) |
    head -1 | grep -qF "kestsss ($version)" || fail "the changelog's first entry is not $version"

# Debian's own check of a package: no error and no warning (its notes, I:, are left).
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$package" >"$scratch/lintian.log" 2>&1 || true
    complaints=$(grep -E '^[EW]: ' "$scratch/lintian.log" || true)
    [ -z "$complaints" ] || fail "lintian: $complaints"
else
    echo "lintian is not installed (apt-get install lintian): the package's check is left out"
fi
test_passed=yes
