#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite twice: as built for use, and
# under AddressSanitizer and UndefinedBehaviorSanitizer. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/check-format.sh
ctest --preset default -j "$(nproc)"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"

bash scripts/check-package.sh
