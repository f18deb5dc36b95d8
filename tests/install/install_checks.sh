#!/bin/sh
# install_checks.sh BUILD_DIR SOURCE_DIR: installs into a temporary prefix,
# validates the desktop entry and the AppStream data, and runs the installed
# program headless from another folder, where it must find all its data.
set -e
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/rungs share/rungs/picture/title.png share/rungs/sound/stage1.ogg \
         share/rungs/font/DotGothic16-subset.ttf share/rungs/font/LICENSE-DotGothic16.txt \
         share/rungs/icon.png share/applications/io.github.rungs.Rungs.desktop \
         share/metainfo/io.github.rungs.Rungs.metainfo.xml share/man/man6/rungs.6 \
         share/icons/hicolor/48x48/apps/rungs.png share/icons/hicolor/256x256/apps/rungs.png; do
  test -e "$prefix/$f" || { echo "not installed: $f"; exit 1; }
done

desktop-file-validate "$prefix/share/applications/io.github.rungs.Rungs.desktop"
# In bin/ the program is started by its plain name; the desktop entry and the
# man page are filled in at configure time.
grep -qxF Exec=rungs "$prefix/share/applications/io.github.rungs.Rungs.desktop"
if grep -n '@[A-Z_]*@' "$prefix/share/man/man6/rungs.6" "$prefix/share/applications/io.github.rungs.Rungs.desktop"; then
  echo "a placeholder was left unfilled"
  exit 1
fi
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.rungs.Rungs.metainfo.xml"

mkdir "$work/elsewhere"
cd "$work/elsewhere"
"$prefix/bin/rungs" --headless --playdemo "$source/tests/demos/title_to_stage1.demo" \
  --screenshot 5:"$work/title.png" 2>"$work/stderr"
if [ -s "$work/stderr" ]; then
  echo "the installed program complained:"
  cat "$work/stderr"
  exit 1
fi
test -s "$work/title.png"
