#!/usr/bin/env bash
# systemd finds nothing to say about the service's unit: its keys are known
# and its commands there (those of this build in place of the installed
# ones).
#   service_unit_test.sh SOURCE_DIR LAUNCHER
set -euo pipefail
top=${1:?usage: service_unit_test.sh SOURCE_DIR LAUNCHER}
launcher=${2:?usage: service_unit_test.sh SOURCE_DIR LAUNCHER}
if ! command -v systemd-analyze >/dev/null; then
  echo "skipped: systemd-analyze is not on this machine"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -e "s|/usr/bin/launcher|$launcher|" -e "s|/usr/libexec/terminal-launcher/first-root|$top/packaging/first-root|" \
  "$top/packaging/terminal-launcher.service" >"$work/terminal-launcher.service"
said=$(cd "$work" && systemd-analyze verify --man=no "$work/terminal-launcher.service" 2>&1) || {
  echo "$said"
  exit 1
}
if [[ -n $said ]]; then
  echo "$said"
  exit 1
fi
echo "systemd-analyze verify: nothing to say"
