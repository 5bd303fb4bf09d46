#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source the default build
# compiles; non-zero when it finds anything. Slow (several minutes per core), so it is
# run before a merge, not by every test run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
root=$(pwd)
run-clang-tidy -p build/default -j "$(nproc)" -quiet -warnings-as-errors='*' \
  "^${root}/(core|link|remote|settings|monitor|configurator|controls|sim|tools|tests|bench)/"
