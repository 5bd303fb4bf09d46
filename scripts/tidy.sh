#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source the default build
# compiles; non-zero when it finds anything. Slow (about half an hour on two busy cores), so
# it is run before a merge, not by every test run. The link session's test is left out:
# clang 14 cannot compile a lambda that captures a structured binding, which C++20 allows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
root=$(pwd)
run-clang-tidy -p build/default -j "$(nproc)" -quiet \
  "^${root}/(?!tests/configurator/tst_linksession\.cpp$)(core|link|mqtt|remote|controller|status|service|web|settings|monitor|configurator|controls|sim|tools|translations|tests|bench)/"
