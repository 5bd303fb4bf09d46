#!/usr/bin/env bash
# Soak of the headless monitor: a controller on a pseudo-terminal sending frames fast, the
# service logging into a small tmpfs that is filled and freed twice, a local Mosquitto
# restarted twice. At the end every frame sent outside the full-disk stretches must be one
# CSV row (no row twice, none cut short), and the resident memory is sampled throughout.
#
# Usage (as root, for the mount): bench/soak_headless.sh [seconds] [frames per second]
# Defaults: 600 seconds, 5 frames a second. Needs build/default (kelvor-monitor-headless),
# mosquitto, mosquitto_sub and python3.
set -euo pipefail

duration=${1:-600}
rate=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
service_program=${KELVOR_HEADLESS:-$root/build/default/monitor/kelvor-monitor-headless}
[ "$(id -u)" -eq 0 ] || { echo "soak_headless: run as root (it mounts a tmpfs)" >&2; exit 2; }
[ -x "$service_program" ] || { echo "soak_headless: build $service_program first" >&2; exit 2; }
for tool in mosquitto mosquitto_sub python3; do
  command -v "$tool" >/dev/null || { echo "soak_headless: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/kelvor-soak.XXXXXX)
logs=$work/logs
mkdir -p "$logs"
# Small enough to fill in a moment, big enough for the whole run's rows.
mount -t tmpfs -o size=2m,mode=0755 kelvor-soak "$logs"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true # the stopped controller too
  done
  wait 2>/dev/null || true
  umount "$logs" 2>/dev/null || true
}
trap cleanup EXIT

now() { date +%s.%N; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
event() { echo "$(now) $*" >> "$work/events"; }

# The controller: frame n carries controller minute n (so every frame is a new row) and its
# number in the temperature and pH (10.0 + n % 900 / 10, 1.00 + n / 900 / 100).
cat > "$work/feeder.py" <<'EOF'
import os, sys, time, tty
link, rate, sent_log = sys.argv[1], float(sys.argv[2]), sys.argv[3]
master, slave = os.openpty()
tty.setraw(master)
tty.setraw(slave)
name = os.ttyname(slave)
os.close(slave)
os.symlink(name, link)
while not os.path.exists(link + ".go"):  # until the service has the port open
    time.sleep(0.05)
others = ["101", "202", "103", "204", "105", "206", "107", "208", "109", "210", "111"]
start = time.time()
with open(sent_log, "w", buffering=1) as log:
    n = 0
    while True:
        due = start + n / rate
        pause = due - time.time()
        if pause > 0:
            time.sleep(pause)
        temperature = "%.1f" % (10.0 + (n % 900) / 10)
        ph = "%.2f" % (1.00 + (n // 900 % 900) / 100)
        clock = ["101", "%d" % (100 + n // 60 % 24), "%d" % (100 + n % 60), "100", "112"]
        frame = "\r\n".join([temperature, ph] + others + clock) + "\r\n"
        os.write(master, frame.encode())
        log.write("%d %.3f\n" % (n, time.time()))
        n += 1
EOF

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/mosquitto.conf" <<EOF
listener $port 127.0.0.1
allow_anonymous true
user root
EOF
start_broker() {
  mosquitto -c "$work/mosquitto.conf" >/dev/null 2>&1 &
  broker=$!
  pids+=("$broker")
  for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1',$port),1)" 2>/dev/null && return
    sleep 0.1
  done
}
start_broker
mosquitto_sub -h 127.0.0.1 -p "$port" -t kelvor/soak/state -t kelvor/soak/availability -v \
  > "$work/mqtt" 2>/dev/null &
pids+=("$!")

python3 "$work/feeder.py" "$work/ttyKELVOR" "$rate" "$work/sent" &
feeder=$!
pids+=("$feeder")
for _ in $(seq 50); do [ -e "$work/ttyKELVOR" ] && break; sleep 0.1; done

"$service_program" --port "$work/ttyKELVOR" --log-dir "$logs" --name soak \
  --mqtt "mqtt://127.0.0.1:$port" 2> "$work/service.err" &
service=$!
pids+=("$service")
for _ in $(seq 100); do grep -q " open, logging" "$work/service.err" && break; sleep 0.1; done
event start
touch "$work/ttyKELVOR.go"

fill() {
  event fill-start
  dd if=/dev/zero of="$logs/filler" bs=4k 2>/dev/null || true
  event fill-done
}
free() {
  rm -f "$logs/filler"
  event freed
}
restart_broker() {
  event broker-stop
  kill "$broker"
  wait "$broker" 2>/dev/null || true
  sleep 5
  start_broker
  event broker-start
}

# What happens when, in thousandths of the run: two full-disk stretches of a tenth each,
# two broker restarts between them.
schedule=(
  "100 fill" "200 free" "300 restart_broker"
  "500 fill" "600 free" "700 restart_broker"
)
started=$(now_ms)
next_sample=0
for step in "${schedule[@]}" "1000 stop"; do
  at=$((started + ${step%% *} * duration))
  while [ "$(now_ms)" -lt "$at" ]; do
    elapsed=$((($(now_ms) - started) / 1000))
    if [ "$elapsed" -ge "$next_sample" ]; then
      echo "$elapsed $(awk '/^VmRSS/ {print $2}' "/proc/$service/status")" >> "$work/rss"
      next_sample=$((elapsed + 10))
    fi
    kill -0 "$service" 2>/dev/null || { echo "soak_headless: the service died" >&2; break 2; }
    sleep 0.5
  done
  action=${step#* }
  [ "$action" = stop ] || $action
done

kill -STOP "$feeder" 2>/dev/null || true # the controller falls silent, its port stays
sleep 1
event stop
kill -TERM "$service" 2>/dev/null || true
status=0
wait "$service" || status=$?
cp -r "$logs" "$work/kept-logs"

python3 - "$work" "$status" "$rate" <<'EOF'
import glob, os, re, sys
work, status, rate = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
events = [line.split(None, 1) for line in open(os.path.join(work, "events"))]
events = [(float(t), e.strip()) for t, e in events]
full = []
for t, e in events:
    if e == "fill-start":
        begin = t
    if e == "freed":
        full.append((begin, t))
sent = [line.split() for line in open(os.path.join(work, "sent"))]
sent = [(int(n), float(t)) for n, t in sent]
margin = 1.0 + 1.0 / rate  # a frame on its way when the disk filled or came free
outside = {n for n, t in sent if not any(b - margin <= t <= e + margin for b, e in full)}

rows, cut, files, unfinished = [], 0, 0, 0
row = re.compile(r"^\d\d.\d\d(.\d\d)?;(\d\d,\d);(\d,\d\d);(ON|OFF)(;[01]){10}$")
for path in sorted(glob.glob(os.path.join(work, "kept-logs", "*.csv"))):
    files += 1
    if "}    " not in os.path.basename(path):
        unfinished += 1
    data = open(path, "rb").read()
    if not data.endswith(b"\r\n"):
        cut += 1
    for line in data.decode("cp1250").split("\r\n")[1:]:
        if not line:
            continue
        m = row.match(line)
        if not m:
            cut += 1
            continue
        t = round((float(m.group(2).replace(",", ".")) - 10.0) * 10)
        p = round((float(m.group(3).replace(",", ".")) - 1.0) * 100)
        rows.append(t + 900 * p)

seen = set(rows)
twice = len(rows) - len(seen)
missing = sorted(outside - seen)
said = open(os.path.join(work, "service.err"), encoding="utf-8", errors="replace").read().splitlines()
rss = [line.split() for line in open(os.path.join(work, "rss"))]
rss = [(int(f[0]), int(f[1])) for f in rss if len(f) == 2]
mqtt = open(os.path.join(work, "mqtt"), errors="replace").read().splitlines()
states = sum(1 for line in mqtt if line.startswith("kelvor/soak/state "))

print("seconds run:                %.0f" % (events[-1][0] - events[0][0]))
print("frames sent:                %d (%.1f a second)" % (len(sent), rate))
print("full-disk stretches:        %s s" % ", ".join("%.1f" % (e - b) for b, e in full))
print("frames outside them:        %d" % len(outside))
print("rows in the logs:           %d in %d files" % (len(rows), files))
print("rows of those frames:       %d" % len(outside & seen))
print("frames without a row:       %d %s" % (len(missing), missing[:10]))
print("rows while the disk was full: %d" % len(seen - outside))
print("rows twice:                 %d" % twice)
print("rows cut short or foreign:  %d" % cut)
print("logs not finished at exit:  %d" % unfinished)
print("states received over MQTT:  %d" % states)
print("service exit status:        %d" % status)
print("lines said by the service:  %d" % len(said))
for line in said:
    print("    " + line)
if rss:
    settled = [k for t, k in rss if t >= 30] or [k for t, k in rss]
    print("resident memory (kB):       first %d, after 30 s %d, max %d, last %d (%d samples)"
          % (rss[0][1], settled[0], max(k for t, k in rss), rss[-1][1], len(rss)))
print("work folder:                %s" % work)
EOF
trap - EXIT
cleanup
