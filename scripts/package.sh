#!/usr/bin/env bash
# Builds the Debian package kelvor_<version>_<arch>.deb into build/package/ and prints its path.
# Release build of the programs with Debian's hardening flags, in a folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
bash scripts/setup.sh

build=build/package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DKELVOR_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target Kelvor monitor kelvor-monitor-headless kelvor-sim kelvor-settings kelvor_package_files
rm -f "$build"/package/kelvor_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/kelvor_*.deb)
echo "$deb"
