#!/usr/bin/env bash
# Installs the Debian packages the build needs. As root it runs apt-get;
# otherwise it prints the exact command and stops.
set -euo pipefail
PKGS="cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libusb-1.0-0-dev
  libcli11-dev libedit-dev help2man dpkg-dev file clang-format
  umockdev libumockdev-dev gir1.2-umockdev-1.0
  pybind11-dev python3-dev python3-numpy python3-pytest python3-pyvisa python3-pyvisa-py
  tshark"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq $missing
else
  echo "Missing Debian packages:$missing" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y$missing" >&2
  exit 1
fi
