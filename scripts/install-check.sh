#!/usr/bin/env bash
# Uses an installed copy as a new user would: installs build folder B into a
# temporary prefix, builds the clients in packaging/client with
# find_package(Zevra) and with pkg-config and runs them against virtual
# modules, runs the installed zevra from an empty folder, then builds the five
# Debian packages, checks their contents, dependencies and lintian's verdict,
# installs each with apt (as root, in a throw-away overlay), and installs the
# Python module into a virtual environment with pip.
# The guide must have been built (make docs) for the zevra-doc package.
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
         share/man/man1/zevra.1.gz share/bash-completion/completions/zevra; do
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

step "Debian packages"
rm -f "$B"/*.deb
cmake --build "$B" --target package >"$T/package.txt" 2>&1 || { tail -20 "$T/package.txt"; fail "make package"; }
V=$(cat "$SRC/VERSION")
deb_of() { ls "$B/$1_${V}_"*.deb 2>/dev/null | head -1; }
# Each package: the files it must hold, and its docs.
check_package() {  # package file...
  local pkg=$1; shift
  local deb; deb=$(deb_of "$pkg")
  [ -n "$deb" ] || fail "no package $pkg"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' > "$T/$pkg.contents"
  for f in "$@" "/usr/share/doc/$pkg/copyright" "/usr/share/doc/$pkg/changelog.gz"; do
    grep -qx "$f" "$T/$pkg.contents" || fail "$f missing from $(basename "$deb")"
  done
  echo "  $(basename "$deb"): $(grep -vc '/$' "$T/$pkg.contents") files; Depends: $(dpkg-deb -f "$deb" Depends)"
}
check_package libzevra1 /usr/lib/libZevra_Module_V1p2.so.1 /usr/lib/udev/rules.d/60-zevra.rules
check_package libzevra-dev /usr/lib/libZevra_Module_V1p2.so /usr/include/zevra/AWG_API.h /usr/include/zevra/DSMX.h \
  /usr/lib/cmake/Zevra/ZevraConfig.cmake /usr/lib/pkgconfig/zevra.pc
check_package zevra /usr/bin/zevra /usr/bin/uda_generator /usr/share/zevra/sine_markers.wfa \
  /usr/share/zevra/wireshark/zevra.lua /usr/share/man/man1/zevra.1.gz /usr/share/bash-completion/completions/zevra \
  /usr/lib/systemd/system/zevra-serve.service /usr/share/zevra/panel/index.html
PYDEB=""
if [ -n "$(deb_of python3-zevra)" ]; then
  PYDEB=python3-zevra
  py=$(dpkg-deb -c "$(deb_of python3-zevra)" | awk '{print $6}' | grep -m1 '/zevra\..*\.so$' | sed 's#^\./#/#')
  check_package python3-zevra "$py"
fi
check_package zevra-doc /usr/share/doc/zevra-doc/html/index.html /usr/share/doc/zevra-doc/html/reference/waveform-codes.html
if cat "$T"/*.contents | grep -v '/$' | grep -Eq '/(detail|interpreter|hardware|families)/.*\.h$'; then
  fail "internal headers in a package"
fi
grep -q "libzevra1 (= $V)" <<<"$(dpkg-deb -f "$(deb_of libzevra-dev)" Depends)" || fail "libzevra-dev does not depend on libzevra1"
grep -q "libusb-1.0-0" <<<"$(dpkg-deb -f "$(deb_of libzevra1)" Depends)" || fail "libzevra1 does not depend on libusb-1.0-0"
# The packages' own layout: the programs find the library beside them.
for p in libzevra1 zevra; do dpkg-deb -x "$(deb_of $p)" "$T/root"; done
(cd "$E" && env -u LD_LIBRARY_PATH "$T/root/usr/bin/zevra" version >/dev/null) || fail "zevra from the unpacked packages"
if command -v lintian >/dev/null; then
  step "lintian (no errors allowed)"
  for p in libzevra1 libzevra-dev zevra $PYDEB zevra-doc; do
    out=$(lintian --fail-on error --suppress-tags-from-file /dev/null "$(deb_of $p)" 2>&1) || { echo "$out"; fail "lintian reports errors on $p"; }
    echo "  $p: $(grep -c '^E:' <<<"$out") errors, $(grep -c '^W:' <<<"$out") warnings"
  done
else
  echo "install-check: note: lintian is not installed (scripts/setup-deps.sh package); not run"
fi
# apt install of each package, in a mount namespace whose /usr, /var and /etc
# are overlays that vanish with it (needs root and mount namespaces).
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  step "apt install of each package in a throw-away overlay"
  mkdir -p "$T/ov"
  for p in libzevra1 libzevra-dev zevra $PYDEB zevra-doc; do cp "$(deb_of $p)" "$T/ov/$p.deb"; done
  rc=0
  unshare -m --propagation private bash -s "$T/ov" "$V" "$PYDEB" "$SRC" <<'IN_OVERLAY' || rc=$?
set -eu
O=$1 V=$2 PYDEB=$3 SRC=$4
for d in usr var etc; do
  mkdir -p "$O/upper/$d" "$O/work/$d"
  mount -t overlay overlay -o "lowerdir=/$d,upperdir=$O/upper/$d,workdir=$O/work/$d" "/$d" || exit 3
done
# The packages as a local repository, so that apt resolves them by name as
# it would from a distribution's archive.
mkdir -p "$O/repo" && mv "$O"/*.deb "$O/repo/"
(cd "$O/repo" && dpkg-scanpackages -m . /dev/null > Packages 2>/dev/null)
echo "deb [trusted=yes] file:$O/repo ./" > "$O/zevra.list"
APT_OPTS="-o APT::Sandbox::User=root -o Dir::Etc::sourcelist=$O/zevra.list -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0"
# shellcheck disable=SC2086
apt-get update -qq $APT_OPTS >"$O/apt.txt" 2>&1 || { tail -5 "$O/apt.txt"; exit 1; }
# shellcheck disable=SC2086
apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $APT_OPTS "$@" >"$O/apt.txt" 2>&1 || { tail -5 "$O/apt.txt"; exit 1; }; }
installed() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }
# libzevra-dev alone pulls in libzevra1.
dpkg -r libzevra-dev zevra python3-zevra zevra-doc libzevra1 >/dev/null 2>&1 || true
apt_install libzevra-dev
[ "$(installed libzevra1)" = "$V" ] || { echo "installing libzevra-dev did not pull in libzevra1"; exit 1; }
echo "  libzevra-dev $V pulled in libzevra1 $(installed libzevra1)"
mkdir -p "$O/client" && cd "$O/client"
c++ -std=c++17 -o awg_client "$SRC/packaging/client/awg_client.cpp" $(pkg-config --cflags --libs zevra)
got=$(ZEVRA_SIM=AWG_KE:7 ./awg_client) || { echo "awg_client built against libzevra-dev failed: $got"; exit 1; }
echo "  $got"
apt_install zevra
mkdir -p "$O/empty" && cd "$O/empty"
/usr/bin/zevra version
ZEVRA_SIM=DSM_KB:3 /usr/bin/zevra list
man -w zevra >/dev/null || { echo "no man page"; exit 1; }
/usr/bin/zevra demo >"$O/demo.txt" 2>&1 || { tail -3 "$O/demo.txt"; echo; exit 2; }
if [ -n "$PYDEB" ]; then
  apt_install python3-zevra
  cd "$O/empty" && /usr/bin/python3 -c 'import zevra; zevra.sim.configure("AWG_KE:7"); a = zevra.AWG_API(sn=7); print("  python3-zevra", zevra.__version__, a.module_name_string); a.Dispose()'
fi
apt_install zevra-doc
[ -f /usr/share/doc/zevra-doc/html/index.html ] || { echo "zevra-doc: no guide"; exit 1; }
echo "  zevra-doc $(installed zevra-doc): /usr/share/doc/zevra-doc/html/index.html"
IN_OVERLAY
  case $rc in
    0) ;;
    2) demo_failed="zevra demo after apt install" ;;
    3) echo "install-check: note: overlay mounts refused; apt install not tried" ;;
    *) fail "apt install of the packages" ;;
  esac
else
  echo "install-check: note: not root or no mount namespaces; apt install not tried"
fi

# pip into a virtual environment, from the source tree, without a network.
if /usr/bin/python3 -c 'import ensurepip, setuptools, wheel' 2>/dev/null; then
  step "pip install --no-build-isolation ./python into a virtual environment"
  /usr/bin/python3 -m venv --system-site-packages "$T/venv"
  (cd "$SRC" && PIP_NO_INDEX=1 "$T/venv/bin/pip" install -q --no-build-isolation ./python >"$T/pip.txt" 2>&1) \
    || { tail -20 "$T/pip.txt"; fail "pip install ./python"; }
  got=$(cd "$E" && "$T/venv/bin/python" -c 'import zevra; zevra.sim.configure("AWG_KE:7"); a = zevra.AWG_API(sn=7); print(zevra.__version__, a.module_name_string); a.Dispose()')
  echo "  venv: zevra $got"
  [ "$got" = "$V AWG_KE" ] || fail "the pip-installed module printed '$got'"
else
  echo "install-check: note: python3-venv, setuptools or wheel missing (scripts/setup-deps.sh package); pip not tried"
fi
[ -z "$demo_failed" ] || fail "$demo_failed"
step "passed"
