#!/bin/sh
# package_checks.sh BUILD_DIR SOURCE_DIR: builds the Debian package from a
# copy of the source (dpkg-buildpackage, without its tests: they are this
# test run), has lintian check it, checks what it declares and holds, unpacks
# it into a scratch root and plays a demo with the unpacked program from
# another folder, which must give the build's trace and pictures.
# The package takes BUILD_DIR's pictures and sounds instead of making them
# again, and compiles through BUILD_DIR's compiler cache, if it has one.
set -e
build=$(readlink -f "$1")
source=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
demo=$source/tests/demos/title_to_stage1.demo
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)

# The files git knows of (tracked, or new and not ignored), as they are now.
# (A checkout owned by another user is still read.)
git() { command git -c safe.directory="$source" "$@"; }
if ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "$source is not a git checkout: the package is built from its files as git lists them"
  exit 77
fi
mkdir "$work/rungs"
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
   tar --null --files-from=- --ignore-failed-read -cf -) | tar -xf - -C "$work/rungs"
ccache_dir=$(sed -n 's/^RUNGS_CCACHE_DIR:PATH=//p' "$build/CMakeCache.txt")
if ! (cd "$work/rungs" &&
      if [ -n "$ccache_dir" ]; then export CCACHE_DIR="$ccache_dir"; else unset CCACHE_DIR; fi &&
      RUNGS_ASSET_DIR=$build DEB_BUILD_OPTIONS="nocheck parallel=2" \
        dpkg-buildpackage -us -uc >"$work/build.log" 2>&1); then
  tail -n 40 "$work/build.log"
  echo "dpkg-buildpackage failed"
  exit 1
fi
changes=$work/rungs_${version}_${arch}.changes
deb=$work/rungs_${version}_${arch}.deb
test -e "$work/rungs-dbgsym_${version}_${arch}.deb" || { echo "no -dbgsym package"; exit 1; }

# Source, package and debug symbols: no error and no warning.
lintian --fail-on error,warning --display-info "$changes"

fields=$(dpkg-deb -f "$deb" Package Version Section Depends)
echo "$fields"
for want in "Section: games" libsdl2-2.0-0 libsdl2-image libsdl2-mixer libsdl2-ttf \
            libfontconfig1 fonts-dotgothic16; do
  echo "$fields" | grep -qF "$want" || { echo "control lacks $want"; exit 1; }
done

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
for f in ./usr/games/rungs ./usr/share/rungs/picture/title.png ./usr/share/rungs/sound/stage1.ogg \
         ./usr/share/rungs/icon.png ./usr/share/applications/io.github.rungs.Rungs.desktop \
         ./usr/share/metainfo/io.github.rungs.Rungs.metainfo.xml ./usr/share/man/man6/rungs.6.gz \
         ./usr/share/icons/hicolor/256x256/apps/rungs.png ./usr/share/doc/rungs/copyright \
         ./usr/share/doc/rungs/changelog.gz; do
  grep -qxF "$f" "$work/contents" || { echo "not in the package: $f"; exit 1; }
done
if grep -q '^\./usr/bin/' "$work/contents"; then
  echo "the package has files in /usr/bin"
  exit 1
fi
# The lettering comes from fonts-dotgothic16: no copy of a font in the package.
if grep -q '\.ttf$' "$work/contents"; then
  echo "the package holds a font file"
  exit 1
fi

root=$work/root
dpkg -x "$deb" "$root"
grep -qxF Exec=/usr/games/rungs "$root/usr/share/applications/io.github.rungs.Rungs.desktop"
desktop-file-validate "$root/usr/share/applications/io.github.rungs.Rungs.desktop"
zcat "$root/usr/share/man/man6/rungs.6.gz" | grep -qxF '.I /usr/games/rungs'

# The unpacked program, started from another folder, finds its data as
# ../share/rungs beside itself and plays as the build does.
(cd "$build" && ./rungs --headless --playdemo "$demo" --trace "$work/build.jsonl" \
   --screenshot 5:"$work/build-title.png" --screenshot 255:"$work/build-stage.png")
mkdir "$work/elsewhere"
(cd "$work/elsewhere" &&
   "$root/usr/games/rungs" --headless --playdemo "$demo" --trace "$work/package.jsonl" \
     --screenshot 5:"$work/package-title.png" --screenshot 255:"$work/package-stage.png" \
     2>"$work/stderr")
if [ -s "$work/stderr" ]; then
  echo "the unpacked program complained:"
  cat "$work/stderr"
  exit 1
fi
test -s "$work/build.jsonl"
cmp "$work/build.jsonl" "$work/package.jsonl"
cmp "$work/build-title.png" "$work/package-title.png"
cmp "$work/build-stage.png" "$work/package-stage.png"
