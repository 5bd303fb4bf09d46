#!/usr/bin/env bash
# Regenerates docs/screenshots/configurator.png and monitor.png (Polish), and
# configurator-en.png and monitor-en.png (English): each program runs on a virtual screen
# against kelvor-sim, and its window is cut out of a screenshot; the monitor's switch is
# clicked on first, so that it shows the simulator's status.
# Then the remote controller: the service on the simulator publishes to a local Mosquitto,
# and the monitor shows it by name (remote-port.png), its broker dialog (remote-broker.png),
# and the box a second monitor shows on the port the service holds (remote-offer.png).
# `screenshots.sh remote` makes only those three.
# Then the monitor on a desktop, under a window manager (openbox) with a tray (trayer): its
# tray icon during an alarm with its hint (tray-alarm.png) and its menu (tray-menu.png), and
# the window while the simulator's port is gone (monitor-awaiting.png) and once it has opened
# it again by itself (monitor-reconnected.png), each with the display's hint.
# `screenshots.sh desktop` makes only those four.
# `screenshots.sh lost-en` makes only the English monitor's box for a device that went away
# (monitor-lost-en.png).
# `screenshots.sh history` makes only the history list with two controllers (history.png),
# grabbed off screen by its test.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = history ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target tst_historywindow >/dev/null
  KELVOR_SCREENSHOTS=$PWD/docs/screenshots QT_QPA_PLATFORM=offscreen \
    build/default/tests/configurator/tst_historywindow keepsEachControllersImagesApart >/dev/null
  exit 0
fi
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
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; for p in "${services[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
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
if [ -z "${1:-}" ]; then
  shoot "$bin/configurator/Kelvor" konfiguratorK2.ini 801 642 configurator pl
  shoot "$bin/monitor/monitor" monitorK2.ini 425 158 monitor pl 395,112
  shoot "$bin/configurator/Kelvor" konfiguratorK2.ini 801 642 configurator-en en
  shoot "$bin/monitor/monitor" monitorK2.ini 425 158 monitor-en en 395,112
fi

desktop() {
  local wm tray alarm lost win x y
  openbox >openbox.log 2>&1 &
  wm=$!
  services+=("$wm")
  sleep 1
  # One icon's room at the screen's bottom right corner.
  trayer --edge bottom --align right --widthtype pixel --width 24 --heighttype pixel --height 24 \
    --SetDockType true --transparent false >trayer.log 2>&1 &
  tray=$!
  services+=("$tray")
  sleep 1
  export XDG_CONFIG_HOME=$work/desktop-config
  mkdir -p "$work/alarm" "$work/desk"

  "$bin/sim/kelvor-sim" --frames --alarm --link "$work/alarm/port" >alarm-sim.log 2>&1 &
  alarm=$!
  services+=("$alarm")
  sleep 1
  printf '%s\r\n' "$work/alarm/port" 0 0 425 158 >monitorK2.ini
  "$bin/monitor/monitor" --language pl >tray.log 2>&1 &
  local monitor=$!
  win=$(xdotool search --sync --onlyvisible --name 'Monitor pracy KELVOR II' | head -n 1)
  x=$(xwininfo -id "$win" | awk '/Absolute upper-left X/{print $4}')
  y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/{print $4}')
  sleep 2
  xdotool mousemove $((x + 395)) $((y + 112)) click 1 mousemove 1012 756
  sleep 4
  import -window root -crop 214x64+810+704 +repage "$out/tray-alarm.png"
  xdotool click 3
  sleep 2
  import -window root -crop 214x128+810+640 +repage "$out/tray-menu.png"
  xdotool key Escape
  kill "$monitor" "$alarm" 2>/dev/null || true
  wait "$monitor" "$alarm" 2>/dev/null || true

  "$bin/sim/kelvor-sim" --frames --link "$work/desk/port" >desk-sim.log 2>&1 &
  lost=$!
  sleep 1
  printf '%s\r\n' "$work/desk/port" 0 0 425 158 >monitorK2.ini
  "$bin/monitor/monitor" --language pl >reconnect.log 2>&1 &
  monitor=$!
  win=$(xdotool search --sync --onlyvisible --name 'Monitor pracy KELVOR II' | head -n 1)
  sleep 2
  xdotool mousemove $((x + 395)) $((y + 112)) click 1 mousemove 1000 600
  sleep 3
  # The simulator ends: its port goes as an unplugged adapter's does. The box says so.
  kill "$lost"
  wait "$lost" 2>/dev/null || true
  sleep 2
  xdotool windowactivate --sync "$(xdotool search --name '^Monitor pracy KELVOR II$' | tail -n 1)" key Return || true
  sleep 1
  xdotool mousemove $((x + 150)) $((y + 60))
  sleep 3
  import -window root -crop 500x180+0+0 +repage "$out/monitor-awaiting.png"
  xdotool mousemove 1000 600
  "$bin/sim/kelvor-sim" --frames --link "$work/desk/port" >desk-sim-again.log 2>&1 &
  lost=$!
  services+=("$lost")
  sleep 6
  xdotool mousemove $((x + 100)) $((y + 50))
  sleep 3
  import -window root -crop 500x180+0+0 +repage "$out/monitor-reconnected.png"
  kill "$monitor" "$lost" "$tray" "$wm" 2>/dev/null || true
  wait "$monitor" "$lost" "$tray" "$wm" 2>/dev/null || true
  unset XDG_CONFIG_HOME
}
# The English monitor, under a window manager, whose simulator goes away: the box says so.
lost_en() {
  local wm lost monitor win x y
  openbox >openbox.log 2>&1 &
  wm=$!
  services+=("$wm")
  sleep 1
  mkdir -p "$work/lost"
  "$bin/sim/kelvor-sim" --frames --link "$work/lost/port" >lost-sim.log 2>&1 &
  lost=$!
  sleep 1
  printf '%s\r\n' "$work/lost/port" 0 0 425 158 >monitorK2.ini
  "$bin/monitor/monitor" --language en --port "$work/lost/port" >lost-en.log 2>&1 &
  monitor=$!
  win=$(xdotool search --sync --onlyvisible --name 'KELVOR II' | head -n 1)
  x=$(xwininfo -id "$win" | awk '/Absolute upper-left X/{print $4}')
  y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/{print $4}')
  sleep 2
  xdotool mousemove $((x + 395)) $((y + 112)) click 1 mousemove 1000 700
  sleep 3
  kill "$lost"
  wait "$lost" 2>/dev/null || true
  sleep 3
  # The window at the corner and the box at the screen's middle.
  import -window root -crop 710x410+0+0 +repage "$out/monitor-lost-en.png"
  kill "$monitor" "$wm" 2>/dev/null || true
  wait "$monitor" "$wm" 2>/dev/null || true
}
if [ "${1:-}" = lost-en ]; then
  lost_en
  echo "Screenshots in docs/screenshots."
  exit 0
fi

if [ "${1:-}" = desktop ]; then
  desktop
  echo "Screenshots in docs/screenshots."
  exit 0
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
if [ -z "${1:-}" ]; then
  desktop
fi
echo "Screenshots in docs/screenshots."
