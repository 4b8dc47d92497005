#!/usr/bin/env bash
# Uses an installed copy as a new user would: installs build folder B into a
# temporary prefix, builds the clients in packaging/client with
# find_package(Zevra) and with pkg-config and runs them against virtual
# modules, runs the installed zevra from an empty folder, then builds the
# Debian package and checks its contents and dependencies.
#   scripts/install-check.sh [B]     (default: build)
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
B=$(cd "${1:-build}" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
P=$T/prefix
step() { echo "install-check: $*"; }
fail() { echo "install-check: FAILED: $*" >&2; exit 1; }

step "cmake --install into $P"
cmake --install "$B" --prefix "$P" >/dev/null
for f in bin/zevra bin/uda_generator include/zevra/AWG_API.h include/zevra/DSMX.h \
         include/zevra/Sim_Config.h lib/cmake/Zevra/ZevraConfig.cmake \
         lib/cmake/Zevra/ZevraConfigVersion.cmake lib/pkgconfig/zevra.pc \
         lib/udev/rules.d/60-zevra.rules share/zevra/sine_markers.wfa share/zevra/wireshark/zevra.lua \
         share/man/man1/zevra.1 share/bash-completion/completions/zevra; do
  [ -e "$P/$f" ] || fail "$f not installed"
done

# Runs a client in a fresh folder against one virtual module; prints its line
# and checks it.
run_client() {  # program ZEVRA_SIM expected-line
  local d; d=$(mktemp -d -p "$T")
  local out; out=$(cd "$d" && ZEVRA_SIM=$2 "$1")
  echo "  $out"
  [ "$out" = "$3" ] || fail "$1 printed '$out', expected '$3'"
}
AWG_LINE="AWG_KE SN 7 status 0x03 (virtual)"
DSM_LINE="DSM_KB SN 3 clock 1000000000 (virtual)"

step "clients with find_package(Zevra)"
cmake -S "$SRC/packaging/client" -B "$T/cm" -DCMAKE_PREFIX_PATH="$P" >/dev/null
cmake --build "$T/cm" >/dev/null
run_client "$T/cm/awg_client" AWG_KE:7 "$AWG_LINE"
run_client "$T/cm/dsmx_client" DSM_KB:3 "$DSM_LINE"

step "clients with pkg-config"
export PKG_CONFIG_PATH="$P/lib/pkgconfig"
pkg-config --exists zevra || fail "pkg-config does not find zevra"
mkdir -p "$T/pc"
for c in awg_client dsmx_client; do
  # shellcheck disable=SC2046
  c++ -std=c++17 -o "$T/pc/$c" "$SRC/packaging/client/$c.cpp" $(pkg-config --cflags --libs zevra) \
      -Wl,-rpath,"$(pkg-config --variable=libdir zevra)"
done
run_client "$T/pc/awg_client" AWG_KE:7 "$AWG_LINE"
run_client "$T/pc/dsmx_client" DSM_KB:3 "$DSM_LINE"

step "installed zevra from an empty folder"
E=$(mktemp -d -p "$T")
(cd "$E" && env -u LD_LIBRARY_PATH "$P/bin/zevra" version) || fail "zevra version"
(cd "$E" && ZEVRA_SIM=AWG_KE:7 "$P/bin/zevra" list) || fail "zevra list"
demo_failed=""
if (cd "$E" && "$P/bin/zevra" demo >"$T/demo.txt" 2>&1); then
  tail -2 "$T/demo.txt"
else
  tail -3 "$T/demo.txt"; echo
  demo_failed="zevra demo from an empty folder"  # reported after the package checks
fi

step "Debian package"
rm -f "$B"/zevra_*.deb
cmake --build "$B" --target package >"$T/package.txt" 2>&1 || { tail -20 "$T/package.txt"; fail "make package"; }
deb=$(ls "$B"/zevra_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' > "$T/contents.txt"
for f in /usr/bin/zevra /usr/bin/uda_generator /usr/include/zevra/AWG_API.h /usr/include/zevra/DSMX.h \
         /usr/lib/cmake/Zevra/ZevraConfig.cmake /usr/lib/pkgconfig/zevra.pc \
         /usr/lib/udev/rules.d/60-zevra.rules /usr/share/zevra/sine_markers.wfa \
         /usr/share/zevra/wireshark/zevra.lua /usr/share/man/man1/zevra.1 \
         /usr/share/bash-completion/completions/zevra /usr/lib/systemd/system/zevra-serve.service; do
  grep -qx "$f" "$T/contents.txt" || fail "$f missing from $(basename "$deb")"
done
grep -q "^/usr/lib/libZevra_Module_V1p2\.so\.1" "$T/contents.txt" || fail "library missing from the package"
if grep -v '/$' "$T/contents.txt" | grep -Eq '/(detail|interpreter|hardware|families)/'; then
  fail "internal headers in the package"
fi
# The package's own layout: the programs find the library beside them.
dpkg-deb -x "$deb" "$T/root"
(cd "$E" && env -u LD_LIBRARY_PATH "$T/root/usr/bin/zevra" version >/dev/null) || fail "zevra from the unpacked package"
depends=$(dpkg-deb -f "$deb" Depends)
echo "  $(basename "$deb"): $(grep -vc '/$' "$T/contents.txt") files; Depends: $depends"
case "$depends" in *libusb-1.0-0*) ;; *) fail "no dependency on libusb-1.0-0";; esac
# apt install of the package, in a mount namespace whose /usr, /var and /etc
# are overlays that vanish with it (needs root and mount namespaces).
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  step "apt install ./$(basename "$deb") in a throw-away overlay"
  mkdir -p "$T/ov" && cp "$deb" "$T/ov/"
  rc=0
  unshare -m --propagation private bash -s "$T/ov" "$(basename "$deb")" <<'IN_OVERLAY' || rc=$?
set -eu
O=$1
for d in usr var etc; do
  mkdir -p "$O/upper/$d" "$O/work/$d"
  mount -t overlay overlay -o "lowerdir=/$d,upperdir=$O/upper/$d,workdir=$O/work/$d" "/$d" || exit 3
done
cd "$O"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$2" >"$O/apt.txt" 2>&1 || { tail -5 "$O/apt.txt"; exit 1; }
mkdir -p "$O/empty" && cd "$O/empty"
/usr/bin/zevra version
ZEVRA_SIM=DSM_KB:3 /usr/bin/zevra list
/usr/bin/zevra demo >"$O/demo.txt" 2>&1 || { tail -3 "$O/demo.txt"; echo; exit 2; }
IN_OVERLAY
  case $rc in
    0) ;;
    2) demo_failed="zevra demo after apt install" ;;
    3) echo "install-check: note: overlay mounts refused; apt install not tried" ;;
    *) fail "apt install of the package" ;;
  esac
else
  echo "install-check: note: not root or no mount namespaces; apt install not tried"
fi
[ -z "$demo_failed" ] || fail "$demo_failed"
step "passed"
