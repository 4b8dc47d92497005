#!/usr/bin/env bash
# Installs the Debian packages the build needs. As root it runs apt-get;
# otherwise it prints the exact command and stops.
#
#   scripts/setup-deps.sh           what the build and `make demo` need
#   scripts/setup-deps.sh browser   also Chromium and the browser test's npm
#                                   package (playwright-core), for `make test`
#   scripts/setup-deps.sh docs      also what the guide needs (`make docs`)
#   scripts/setup-deps.sh package   also the guide's needs and what the packages
#                                   and their check need (`make package`, `make install-check`)
set -euo pipefail
profile="${1:-}"
PKGS="cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libusb-1.0-0-dev
  libcli11-dev libedit-dev help2man dpkg-dev file clang-format libcpp-httplib-dev nlohmann-json3-dev
  umockdev libumockdev-dev gir1.2-umockdev-1.0
  pybind11-dev python3-dev python3-numpy python3-pytest python3-pyvisa python3-pyvisa-py
  tshark"
DOC_PKGS="python3-sphinx python3-breathe python3-myst-parser doxygen"
PACKAGE_PKGS="$DOC_PKGS lintian fakeroot man-db python3-pip python3-venv python3-setuptools python3-wheel"
case "$profile" in
  "" | browser) ;;
  docs) PKGS="$PKGS $DOC_PKGS" ;;
  package) PKGS="$PKGS $PACKAGE_PKGS" ;;
  *) echo "usage: $0 [browser|docs|package]" >&2; exit 2 ;;
esac
if [ "$profile" = browser ]; then
  PKGS="$PKGS chromium"
  command -v npm >/dev/null 2>&1 || PKGS="$PKGS npm"
fi
# The browser test's driver, from the npm registry (package-lock.json pins it).
npm_packages() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/serve/browser"
  if [ "$profile" = browser ] && [ ! -d "$dir/node_modules/playwright-core" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -z "$missing" ]; then
  npm_packages
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq $missing
  npm_packages
else
  echo "Missing Debian packages:$missing" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y$missing" >&2
  exit 1
fi
