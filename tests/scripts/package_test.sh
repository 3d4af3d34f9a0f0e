#!/usr/bin/env bash
# The Debian package made from this build: lintian finds no error and no
# warning in it; its programs run from its extracted contents; and where the
# test runs as root it is installed on this machine, run, removed (only its
# settings stay) and purged (nothing stays).
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
top=${1:?usage: package_test.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: package_test.sh SOURCE_DIR BUILD_DIR}
work=$(mktemp -d)
launcher_pid=
cleanup() {
  [[ -n $launcher_pid ]] && kill -KILL "$launcher_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

deb=$(BUILD_DIR=$build "$top/scripts/package" --no-build --out "$work")
echo "package: $deb ($(du -k "$deb" | cut -f1) kB)"

if command -v lintian >/dev/null; then
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "$report"; fail "lintian finds errors or warnings"; }
  echo "lintian: no errors, no warnings"
else
  echo "lintian is not installed (scripts/setup installs it): the package is not checked"
fi

# Starts the launcher headless on a copy of the packaged sample terminal,
# waits until it is up, and ends it as the system would.
run_headless() {
  local launcher=$1 sample=$2 bin=$3 root=$work/root-$RANDOM
  mkdir "$root"
  cp -RL "$sample/." "$root/"
  PATH="$bin:$PATH" "$launcher" --headless --root "$root" --time-scale 0.05 >"$root.out" 2>&1 &
  launcher_pid=$!
  for _ in $(seq 200); do
    [[ -e $root/ResidentFlash/Quilmet/Launcher/version.ini ]] && grep -q "XCopy" "$root/.device/debug.log" 2>/dev/null && break
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.05
  done
  [[ -e $root/ResidentFlash/Quilmet/Launcher/version.ini ]] || { cat "$root.out"; fail "$launcher did not come up"; }
  kill -TERM "$launcher_pid"
  local status=0
  wait "$launcher_pid" || status=$?
  launcher_pid=
  ((status == 0)) || fail "$launcher ended with $status"
  [[ -s $root/ResidentFlash/Quilmet/Launcher/state.dat ]] || fail "$launcher saved no state"
  echo "$launcher came up on the packaged sample terminal and ended"
}

extracted=$work/extracted
dpkg-deb -x "$deb" "$extracted"
"$extracted/usr/bin/launcher" --help | grep -q "^usage: launcher" || fail "launcher --help"
"$extracted/usr/bin/termctl" --help | grep -q "^usage: termctl" || fail "termctl --help"
(cd / && run_headless "$extracted/usr/bin/launcher" "$extracted/usr/share/terminal-launcher/sample-device" \
  "$extracted/usr/bin")

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: installing the package on this machine needs root, and the test never asks for it"
  exit 0
fi
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$')
# Through apt, which waits for another installation on the machine to end.
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@" >/dev/null; }
apt install "$deb"
run_headless /usr/bin/launcher /usr/share/terminal-launcher/sample-device /usr/bin
getent passwd terminal-launcher >/dev/null || fail "no service user"
for group in video input audio; do
  if getent group "$group" >/dev/null; then
    id -nG terminal-launcher | grep -qw "$group" || fail "the service user is not in $group"
  fi
done

apt remove terminal-launcher
left=$(for file in $files; do if [[ -e $file || -L $file ]]; then echo "$file"; fi; done)
[[ $left == $'/etc/default/terminal-launcher\n/etc/terminal-launcher/profile.ini' ]] ||
  fail "after a removal, left: $left"
apt purge terminal-launcher
left=$(for file in $files; do if [[ -e $file || -L $file ]]; then echo "$file"; fi; done)
[[ -z $left ]] || fail "after a purge, left: $left"
[[ ! -e /var/lib/terminal-launcher ]] || fail "after a purge, /var/lib/terminal-launcher is left"
echo "installed, run, removed (its settings kept) and purged (nothing kept)"
