#!/usr/bin/env bash
# Regenerates docs/screenshots/configurator.png and monitor.png (Polish), and
# configurator-en.png and monitor-en.png (English): each program runs on a virtual screen
# against kelvor-sim, and its window is cut out of a screenshot; the monitor's switch is
# clicked on first, so that it shows the simulator's status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Kelvor monitor kelvor-sim >/dev/null

if [ -z "${KELVOR_SCREENSHOT_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env KELVOR_SCREENSHOT_DISPLAY=1 bash "$0"
fi

bin=$PWD/build/default
out=$PWD/docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
sim=
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=xcb
"$bin/sim/kelvor-sim" --frames --link "$work/port" >sim.log 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e port ] && break; sleep 0.1; done

# Runs a program with its placement file at the screen's corner, cuts its window out.
shoot() {
  local program=$1 placement=$2 width=$3 height=$4 name=$5 language=$6 click=${7:-}
  printf '%s\r\n' "$work/port" 0 0 "$width" "$height" >"$placement"
  "$program" --language "$language" >"$name.log" 2>&1 &
  local pid=$!
  sleep 3
  if [ -n "$click" ]; then
    xdotool mousemove ${click/,/ } click 1 mousemove 1000 750
    sleep 4
  fi
  import -window root -crop "${width}x${height}+0+0" +repage "$out/$name.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
shoot "$bin/configurator/Kelvor" konfiguratorK2.ini 801 642 configurator pl
shoot "$bin/monitor/monitor" monitorK2.ini 425 158 monitor pl 395,112
shoot "$bin/configurator/Kelvor" konfiguratorK2.ini 801 642 configurator-en en
shoot "$bin/monitor/monitor" monitorK2.ini 425 158 monitor-en en 395,112
echo "Screenshots in docs/screenshots."
