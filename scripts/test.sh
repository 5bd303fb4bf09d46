#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --preset default -j "$(nproc)"
bash scripts/check-package.sh
