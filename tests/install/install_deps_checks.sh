#!/bin/sh
# install_deps_checks.sh SOURCE_DIR: tools/install-deps, run as root on a
# machine that has everything, exits 0 without calling sudo (a container's
# root has none); run by a user, it would go through sudo. Left out (77)
# when not run as root.
set -eu
source_dir=$1
[ "$(id -u)" -eq 0 ] || { echo "not root: left out"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A sudo that only says it was called, first on the PATH.
printf '#!/bin/sh\necho "sudo $*" >>"%s/sudo.log"\nexit 1\n' "$work" >"$work/sudo"
chmod +x "$work/sudo"
status=0
PATH="$work:$PATH" "$source_dir/tools/install-deps" || status=$?
[ $status = 0 ] || { echo "install-deps: exit status $status"; exit 1; }
if [ -f "$work/sudo.log" ]; then
  echo "install-deps called sudo as root:"
  cat "$work/sudo.log"
  exit 1
fi
