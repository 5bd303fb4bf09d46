#!/usr/bin/env bash
# Sets everything up and opens the configurator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p run
cd run
exec ../build/default/configurator/Kelvor
