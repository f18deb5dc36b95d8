# shellcheck shell=dash
# Shell functions of the build scripts in tools/ (build-deps, build-windows,
# build-web, run-tests). A script sets `tool` to its name, then sources this:
#
#   tool=build-web
#   . "$(dirname "$0")/lib.sh"
#
# POSIX sh with `local`, which dash and bash both have.

# say TEXT...: a line on stderr, after the script's name.
# shellcheck disable=SC2154 # tool is set by the script that sources this
say() { printf '%s: %s\n' "$tool" "$*" >&2; }

die() {
  say "error: $*"
  exit 1
}

now() { date +%s%N; }

# step NAME COMMAND...: runs the command and says how long it took.
step() {
  local name start end
  name=$1
  shift
  start=$(now)
  "$@"
  end=$(now)
  say "$(printf '%-28s %6.1f s' "$name" "$(((end - start) / 1000000))e-3")"
}

# logged LOG COMMAND...: runs the command with its output in LOG; on failure
# shows the end of the log and stops.
logged() {
  local log
  log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "failed: $* (whole output in $log)"
  fi
}

# as_root COMMAND...: runs the command as root: directly for root, else
# through sudo, saying so.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    say "through sudo: $*"
    sudo "$@"
  fi
}

# install_packages PACKAGE...: installs those of the Debian packages that are
# missing (as root, or through sudo), quietly unless apt fails.
install_packages() {
  local missing p log
  missing=
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $p"
  done
  [ -n "$missing" ] || return 0
  say "installing$missing"
  log=${TMPDIR:-/tmp}/rungs-$tool-apt.log
  # Another apt at work (a second build, the system's updates) is waited
  # for, up to five minutes, rather than failed on.
  logged "$log" as_root apt-get -o DPkg::Lock::Timeout=300 update
  # shellcheck disable=SC2086 # one word a package
  logged "$log" as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends $missing
}

# forget_other_generator BUILD_DIR: the presets of CMakePresets.json build
# with Ninja; a build folder configured earlier with another generator is
# configured anew (its cache goes, its files stay).
forget_other_generator() {
  if [ -f "$1/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$1/CMakeCache.txt"; then
    say "$1 was made with another generator: configuring it anew"
    rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
  fi
}
