#!/usr/bin/env bash
# Sets everything up, starts the controller simulator and opens the configurator on it.
#   bash scripts/demo.sh            the configurator (Kelvor)
#   bash scripts/demo.sh monitor    the live monitor instead
# Only one program can hold the simulator's port at a time, as with the real controller.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-configurator}
case "$program" in
configurator | monitor) ;;
*)
  echo "usage: bash scripts/demo.sh [configurator|monitor]" >&2
  exit 2
  ;;
esac

# Only what the demo runs: the tests and benchmarks are built by scripts/test.sh.
bash scripts/setup.sh
cmake --preset default >/dev/null
if [ "$program" = monitor ]; then
  targets=(monitor kelvor-sim)
else
  targets=(Kelvor kelvor-sim)
fi
cmake --build --preset default -j "$(nproc)" --target "${targets[@]}"
bin=$PWD/build/default
mkdir -p run
cd run
port=$PWD/kelvor-port
# The configurator's history and the programs' choices stay in run/ too, away from the
# user's own folders.
export XDG_DATA_HOME=$PWD/data XDG_CONFIG_HOME=$PWD/config
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

# Names the simulator's port in a placement file. A file that already names it is left as it
# is; one naming another port keeps the user's window placement and gets the port only.
name_port() {
  local file=$1 left=$2 top=$3 width=$4 height=$5
  if [ -f "$file" ]; then
    local first
    first=$(head -n 1 "$file" | tr -d '\r')
    [ "$first" = "$port" ] && return
    if [ "$(awk 'END { print NR }' "$file")" -eq 5 ]; then
      { printf '%s\r\n' "$port"; tail -n 4 "$file"; } >"$file.new"
      mv "$file.new" "$file"
      return
    fi
  fi
  printf '%s\r\n' "$port" "$left" "$top" "$width" "$height" >"$file"
}
name_port konfiguratorK2.ini 241 159 801 600
name_port monitorK2.ini 366 231 425 158

"$bin/sim/kelvor-sim" --link "$port" --frames >sim.log 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "$port" ] && break
  kill -0 "$sim" 2>/dev/null || { cat sim.log >&2; exit 1; }
  sleep 0.1
done
[ -e "$port" ] || { echo "the simulator did not come up; see run/sim.log" >&2; exit 1; }
echo "Controller simulator on $port (its log: run/sim.log, one line for each thing it receives)."

if [ "$program" = monitor ]; then
  exe=$bin/monitor/monitor
  echo "Monitor: turn the switch on to see the controller's status."
else
  exe=$bin/configurator/Kelvor
  echo "Configurator: turn switch 2 on, then read from or send to the controller."
fi

# Without a screen the programs still run, on a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  echo "No display found: running on a virtual screen (xvfb-run)."
  xvfb-run -a "$exe"
else
  "$exe"
fi
