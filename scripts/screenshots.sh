#!/usr/bin/env bash
# Regenerates docs/screenshots/configurator.png and monitor.png (Polish), and
# configurator-en.png and monitor-en.png (English): each program runs on a virtual screen
# against kelvor-sim, and its window is cut out of a screenshot; the monitor's switch is
# clicked on first, so that it shows the simulator's status.
# Then the remote controller: the service on the simulator publishes to a local Mosquitto,
# and the monitor shows it by name (remote-port.png), its broker dialog (remote-broker.png),
# and the box a second monitor shows on the port the service holds (remote-offer.png).
# `screenshots.sh remote` makes only those three.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Kelvor monitor kelvor-monitor-headless kelvor-sim >/dev/null

if [ -z "${KELVOR_SCREENSHOT_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env KELVOR_SCREENSHOT_DISPLAY=1 bash "$0" "$@"
fi

bin=$PWD/build/default
out=$PWD/docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
sim=
services=()
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; for p in "${services[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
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
if [ "${1:-}" != remote ]; then
  shoot "$bin/configurator/Kelvor" konfiguratorK2.ini 801 642 configurator pl
  shoot "$bin/monitor/monitor" monitorK2.ini 425 158 monitor pl 395,112
  shoot "$bin/configurator/Kelvor" konfiguratorK2.ini 801 642 configurator-en en
  shoot "$bin/monitor/monitor" monitorK2.ini 425 158 monitor-en en 395,112
fi

# The remote controller. The windows' broker comes from a configuration folder of this run.
broker_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\nuser %s\n' "$broker_port" "$(id -un)" >mosquitto.conf
mosquitto -c mosquitto.conf >mosquitto.log 2>&1 &
services+=($!)
sleep 1
"$bin/monitor/kelvor-monitor-headless" --port "$work/port" --log-dir "$work/service" \
  --mqtt "mqtt://127.0.0.1:$broker_port" --name akwarium >service.log 2>&1 &
services+=($!)
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/kelvor"
printf '[broker]\nurl=mqtt://127.0.0.1:%s\n' "$broker_port" >"$XDG_CONFIG_HOME/kelvor/remote.ini"
sleep 2

printf '%s\r\n' "mqtt://127.0.0.1:$broker_port/akwarium" 0 0 425 158 >monitorK2.ini
"$bin/monitor/monitor" >remote.log 2>&1 &
remote=$!
sleep 3
xdotool mousemove 395 112 click 1 mousemove 1000 750
sleep 4
import -window root -crop 425x158+0+0 +repage "$out/remote-port.png"
# The menu's last entry opens the dialog.
xdotool mousemove 200 80 click 3
sleep 1
xdotool key Up Return
sleep 2
dialog=$(xdotool search --sync --name '^Zdalne sterowniki$' | head -n 1)
import -window "$dialog" "$out/remote-broker.png"
xdotool key Escape
kill "$remote" 2>/dev/null || true
wait "$remote" 2>/dev/null || true

printf '%s\r\n' "$work/port" 0 0 425 158 >monitorK2.ini
"$bin/monitor/monitor" >offer.log 2>&1 &
offer=$!
sleep 3
xdotool mousemove 395 112 click 1 mousemove 1000 750
sleep 3
box=$(xdotool search --sync --name '^Monitor pracy KELVOR II$' | tail -n 1)
import -window "$box" "$out/remote-offer.png"
kill "$offer" 2>/dev/null || true
wait "$offer" 2>/dev/null || true
echo "Screenshots in docs/screenshots."
