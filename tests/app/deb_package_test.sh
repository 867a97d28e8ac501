#!/usr/bin/env bash
# Builds the Debian package of a build folder, unpacks it into a temporary root and
# starts the unpacked program as the desktop entry does: it must show its window and
# find its library, help and animation in the package, not in the build folder. Its
# commands run without a display, and its manual page documents them.
#   deb_package_test.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Stripping and xz would only slow the test down; the package is the same otherwise.
if ! (cd "$build" && cpack -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
      -D CPACK_STRIP_FILES=OFF) >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not build the package"
fi
debs=("$work"/out/vantrel_*.deb)
[[ -f ${debs[0]} ]] || fail "no package in $work/out"
deb=${debs[0]}
echo "package: $(basename "$deb")"

depends=", $(dpkg-deb -f "$deb" Depends),"
echo "depends: $depends"
for needed in zip unzip qt6-qpa-plugins libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
              libqt6dbus6 libsodium libdeflate libisal libssl3; do
  [[ $depends == *", $needed"* ]] || fail "Depends lacks $needed"
done
[[ $(dpkg-deb -f "$deb" Package) == vantrel ]] || fail "package name"

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share/vantrel
doc=$root/usr/share/doc/vantrel
metainfo=$root/usr/share/metainfo/org.vantrel.vantrel.metainfo.xml
for file in usr/bin/vantrel usr/lib/vantrel/libvantrel-window.so usr/lib/vantrel/libcorvzip.so.2 \
            usr/share/man/man1/vantrel.1.gz usr/share/applications/vantrel.desktop \
            usr/share/icons/hicolor/48x48/apps/vantrel.png usr/share/icons/hicolor/256x256/apps/vantrel.png \
            usr/share/vantrel/Vantrel.html usr/share/vantrel/Vantrel.gif usr/share/vantrel/Readme.txt \
            usr/share/vantrel/Vantrel.dep usr/share/vantrel/St5unst.log usr/share/doc/vantrel/README.md \
            usr/share/doc/vantrel/copyright usr/share/doc/vantrel/changelog.Debian.gz "${metainfo#"$root/"}"; do
  [[ -s $root/$file ]] || fail "the package lacks $file"
done
# The archive control is the window's private library: not on the loader's path, where
# it would need a package and a symbols file of its own, and without a development link.
[[ -z $(find "$root/usr/lib" -maxdepth 1 \( -type f -o -type l \)) ]] ||
  fail "the package puts libraries on the loader's path: $(ls "$root/usr/lib")"
[[ ! -e $root/usr/lib/vantrel/libcorvzip.so ]] || fail "the package ships a development link"
# The uninstall log names every file the package holds, and each thing it names is there.
log=$share/St5unst.log
patterns=$(sed -n '/^Installed below the prefix/,/^$/ s/^  \([^ ]\+\).*/\1/p' "$log")
[[ -n $patterns ]] || fail "the uninstall log lists no files"
for pattern in $patterns; do
  compgen -G "$root/usr/$pattern" >/dev/null || fail "the uninstall log names $pattern, which the package lacks"
done
while IFS= read -r file; do
  covered=
  for pattern in $patterns; do
    # A folder entry covers what is below it.
    [[ $pattern == */ && $file == "$pattern"* ]] && covered=1
    # shellcheck disable=SC2053
    [[ $file == $pattern ]] && covered=1
  done
  [[ -n $covered ]] || fail "the uninstall log does not name $file"
done < <(cd "$root/usr" && find . \( -type f -o -type l \) -printf '%P\n')
# The manual page and the changelog are compressed without a name or date inside
# (reproducible builds).
for file in usr/share/man/man1/vantrel.1.gz usr/share/doc/vantrel/changelog.Debian.gz; do
  gzip -t "$root/$file" || fail "$file is not gzip data"
  [[ $(od -An -tx1 -j3 -N5 "$root/$file" | tr -d ' ') == 0000000000 ]] || fail "$file's gzip header holds a name or a date"
done
# Every picture the guide shows is in the package.
images=$(grep -o 'src="help/[^"]*"' "$share/Vantrel.html" | sed 's/^src="//; s/"$//')
[[ -n $images ]] || fail "the guide shows no pictures"
for image in $images; do
  [[ -s $share/$image ]] || fail "the guide's $image is not in the package"
done

desktop=$root/usr/share/applications/vantrel.desktop
grep -qx 'Exec=vantrel --data-folder %f' "$desktop" || fail "the desktop entry does not start in the data folder"
grep -qx 'MimeType=application/zip;application/x-vantrel-piece;' "$desktop" || fail "the desktop entry opens no file types"
# The pieces' type is known to the desktop once the package is installed.
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/vantrel.xml" "$work/mime/packages/" || fail "the package lacks the piece type"
update-mime-database "$work/mime" || fail "the piece type does not load"
grep -qx '50:application/x-vantrel-piece:\*.001' "$work/mime/globs2" || fail "pieces are not known by their name"
grep -q 'application/x-vantrel-piece' "$work/mime/magic" || fail "pieces are not known by their header"
grep -qx 'Icon=vantrel' "$desktop" || fail "the desktop entry names no icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "desktop entry"; fi

# The metainfo validates against the unpacked tree (which also finds the desktop entry
# it launches), and speaks of this package: its release, its program, its licence.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the metainfo"
version=$(dpkg-deb -f "$deb" Version)
metainfo_field() { sed -n "s|^ *<$1\( [^>]*\)\?>\(.*\)</$1>\$|\2|p" "$metainfo"; }
[[ $(metainfo_field launchable) == "$(basename "$desktop")" ]] || fail "the metainfo launches $(metainfo_field launchable)"
[[ -x $root/usr/bin/$(metainfo_field binary) ]] || fail "the metainfo provides the program '$(metainfo_field binary)'"
grep -q "<release version=\"${version%-*}\" " "$metainfo" || fail "the metainfo has no release ${version%-*}"
# The copyright file is machine-readable, and its licence is the metainfo's (DEP-5
# calls the MIT licence Expat).
[[ $(head -1 "$doc/copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file is not in the machine-readable format"
license=$(awk '/^Files: \*$/ { files = 1 } files && /^License:/ { print $2; exit }' "$doc/copyright")
[[ ${license/#Expat/MIT} == "$(metainfo_field project_license)" ]] ||
  fail "the copyright says $license, the metainfo $(metainfo_field project_license)"
# The changelog's newest entry is this package's version, by its maintainer.
zcat "$doc/changelog.Debian.gz" >"$work/changelog"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$version" ]] ||
  fail "the changelog's newest entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version), the package $version"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Maintainer) == "$(dpkg-deb -f "$deb" Maintainer)" ]] ||
  fail "the changelog and the package name different maintainers"

# lintian finds no error. The test builds without stripping, for speed; the real
# package is stripped (CPACK_STRIP_FILES), so that error alone is the test's own.
status=0
lintian --tag-display-limit 0 --fail-on error --suppress-tags unstripped-binary-or-object "$deb" \
  >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
if ((status != 0)) || grep -q '^E: ' "$work/lintian.log"; then fail "lintian failed or found errors (exit status $status)"; fi

# The unpacked window part loads the unpacked library; the program itself links no
# window system library, so its commands run on a machine without a display.
window=$root/usr/lib/vantrel/libvantrel-window.so
library=$(realpath -ms "$(ldd "$window" | awk '/libcorvzip/ {print $3}')")
[[ $library == "$root/usr/lib/vantrel/libcorvzip.so.2" ]] || fail "libcorvzip comes from '$library'"
linked=$(ldd "$root/usr/bin/vantrel")
! grep -E 'libQt6|libX11|libxcb|libwayland|libEGL|libGL|libxkbcommon|libcorvzip' <<<"$linked" ||
  fail "the program links a window library"

# Asked from a terminal without any display, it answers and ends.
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/vantrel" "$@"; }
[[ $(headless --version) == "vantrel 2.0" ]] || fail "--version"
# A command runs there too: the CRC-32 check value of "123456789" is CBF43926.
printf 123456789 >"$work/check.txt"
: >"$work/-empty"
sums=$(cd "$work" && headless crc --format=plain -- check.txt -empty) || fail "the installed crc failed"
[[ $sums == $'cbf43926  check.txt\n00000000  -empty' ]] || fail "the installed crc printed: $sums"
[[ $(cd "$work" && headless crc check.txt) == "CBF43926  check.txt" ]] || fail "the installed crc's own form"
# --help lists the commands, each of them in the installed manual page.
grep -q '^  crc  ' <<<"$(headless --help)" || fail "vantrel --help does not list crc"
bash "$(dirname "$0")/man_page_test.sh" "$root/usr/bin/vantrel" "$root/usr/share/man/man1/vantrel.1.gz" ||
  fail "the installed manual page and the installed program disagree"

# Started from somewhere else, with fresh settings, as the menu would start it.
mkdir -m 700 "$work/config" "$work/data" "$work/runtime" "$work/elsewhere"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=offscreen
cd "$work/elsewhere"
report=$(timeout 60 "$root/usr/bin/vantrel" --data-folder --self-check) || {
  echo "$report"
  fail "the unpacked program did not pass its self-check"
}
echo "$report"
expect() { grep -qxF "$1" <<<"$report" || fail "expected the line: $1"; }
expect "main window: shown"
expect "start folder: $work/data/vantrel"
expect "Vantrel.html: $share/Vantrel.html"
expect "Readme.txt: $share/Readme.txt"
expect "Vantrel.gif: $share/Vantrel.gif"
grep -qE '^animation: [0-9]+ frames$' <<<"$report" || fail "the animation does not play"
# The prefix is not among the desktop's data folders: the icon comes from beside the program.
expect "window icon: set"
for folder in History Zip Unzip Temp VTMerge BkupSet; do
  [[ -d $work/data/vantrel/$folder ]] || fail "no work folder $folder in the data folder"
done
[[ -z $(ls -A "$work/elsewhere") ]] || fail "the program wrote into the folder it was started from"
# Without its animation the self-check says so and fails.
rm "$share/Vantrel.gif"
if report=$(timeout 60 "$root/usr/bin/vantrel" --data-folder --self-check); then fail "a missing animation passed"; fi
expect "Vantrel.gif: missing"
echo "PASS"
