#!/usr/bin/env bash
# Builds the Debian package and checks it: its file list, the menu entries, the AppStream
# data, lintian (no errors, no warnings), the maintainer scripts, then installs it, starts
# the installed programs, removes it and checks that none of its files is left. Needs root
# or sudo for the install.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check-package: $*" >&2
  exit 1
}
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

deb=$(bash scripts/package.sh | tail -n 1)
[ -f "$deb" ] || fail "no package was built"
echo "Package: $deb"

expected=(
  /usr/bin/kelvor
  /usr/bin/kelvor-monitor
  /usr/bin/kelvor-monitor-headless
  /usr/bin/kelvor-sim
  /usr/bin/kelvor-settings
  /usr/lib/kelvor/kelvor-monitor-chart.so
  /usr/share/applications/io.github.kelvor.Kelvor.desktop
  /usr/share/applications/io.github.kelvor.Monitor.desktop
  /usr/share/icons/hicolor/scalable/apps/io.github.kelvor.Kelvor.svg
  /usr/share/icons/hicolor/scalable/apps/io.github.kelvor.Monitor.svg
  /usr/share/metainfo/io.github.kelvor.Kelvor.metainfo.xml
  /usr/share/metainfo/io.github.kelvor.Monitor.metainfo.xml
  /usr/share/man/man1/kelvor.1.gz
  /usr/share/man/man1/kelvor-monitor.1.gz
  /usr/share/man/man1/kelvor-monitor-headless.1.gz
  /usr/share/man/man1/kelvor-sim.1.gz
  /usr/share/man/man1/kelvor-settings.1.gz
  /lib/systemd/system/kelvor-monitor@.service
  /usr/share/lintian/overrides/kelvor
  /usr/share/doc/kelvor/copyright
  /usr/share/doc/kelvor/changelog.gz
)
listing=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|')
for f in "${expected[@]}"; do
  grep -qx "$f" <<<"$listing" || fail "the package lacks $f"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "no dependencies computed from the binaries"
# The build tree's names stay there.
for f in /usr/bin/Kelvor /usr/bin/monitor; do
  grep -qx "$f" <<<"$listing" && fail "the package holds $f"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
grep -q 'License: GPL-3.0-or-later' "$work/root/usr/share/doc/kelvor/copyright" || fail "copyright names no licence"
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  gzip -t "$page" || fail "$page is not gzip"
done
lintian_status=0
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_out" || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings"
echo "Package contents, menu entries, AppStream data and lintian: fine."

# The maintainer scripts, run where systemd seems to run: in a mount namespace of their own,
# with /run/systemd/system made and the instances enabled on a private /etc/systemd/system,
# systemctl and deb-systemd-invoke replaced by stubs that note their arguments.
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "the package has no executable $script"
done
if [ -d /etc/systemd/system ] && "${sudo_cmd[@]}" unshare -m true 2>/dev/null; then
  mkdir -p "$work/stubs"
  for command in systemctl deb-systemd-invoke; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$command" "$work/calls" >"$work/stubs/$command"
    chmod +x "$work/stubs/$command"
  done
  # shellcheck disable=SC2016 # expanded by the inner shell
  "${sudo_cmd[@]}" unshare -m sh -euc '
    mount -t tmpfs none /run
    mkdir -p /run/systemd/system
    mount -t tmpfs none /etc/systemd/system
    wants=/etc/systemd/system/multi-user.target.wants
    mkdir -p "$wants"
    ln -s /lib/systemd/system/kelvor-monitor@.service "$wants/kelvor-monitor@dev-ttyUSB0.service"
    ln -s /lib/systemd/system/kelvor-monitor@.service "$wants/kelvor-monitor@dev-serial-by\x2did-usb\x2dx.service"
    ln -s /lib/systemd/system/kelvor-monitor@.service "$wants/kelvor-monitor@\$(id).service"
    PATH=$1:$PATH
    sh "$2/postinst" configure 1.0
    sh "$2/prerm" remove
    sh "$2/postrm" remove
  ' sh "$work/stubs" "$work/control"
  expected='systemctl --system daemon-reload
deb-systemd-invoke start kelvor-monitor@dev-serial-by\x2did-usb\x2dx.service
deb-systemd-invoke start kelvor-monitor@dev-ttyUSB0.service
deb-systemd-invoke stop kelvor-monitor@*.service
systemctl --system daemon-reload'
  [ "$(cat "$work/calls")" = "$expected" ] || fail "the maintainer scripts ran: $(cat "$work/calls")"
  echo "Maintainer scripts: fine."
else
  echo "Maintainer scripts: not run (no mount namespace here)."
fi

if dpkg-query -W -f='${Status}' kelvor 2>/dev/null | grep -q 'install ok installed'; then
  fail "kelvor is installed already; remove it before this check"
fi
export DEBIAN_FRONTEND=noninteractive
remove() { "${sudo_cmd[@]}" apt-get remove -y -qq kelvor >/dev/null 2>&1 || true; }
trap 'remove; rm -rf "$work"' EXIT
"${sudo_cmd[@]}" apt-get install -y -qq "$(realpath "$deb")" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "the package does not install"; }
dpkg -L kelvor >"$work/files"

for program in kelvor kelvor-monitor kelvor-monitor-headless kelvor-sim kelvor-settings; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "/usr/bin/$program" --version)
  grep -q "^$program " <<<"$out" && grep -q '^License GPL-3.0-or-later' <<<"$out" ||
    fail "$program --version printed: $out"
done
sim_out="$work/sim.out"
/usr/bin/kelvor-sim >"$sim_out" 2>&1 &
sim=$!
for _ in $(seq 50); do
  grep -q '^/dev/' "$sim_out" && break
  sleep 0.1
done
kill "$sim" && wait "$sim" || true
grep -q '^/dev/' "$sim_out" || fail "kelvor-sim did not open its pseudo-terminal: $(cat "$sim_out")"

# Each menu entry's command, as the menu runs it: its placement file lands in its data folder.
for entry in Kelvor:konfiguratorK2.ini:configurator Monitor:monitorK2.ini:monitor; do
  IFS=: read -r id placement folder <<<"$entry"
  exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/io.github.kelvor.$id.desktop")
  home="$work/home-$id"
  mkdir -p "$home"
  read -r -a command <<<"$exec_line"
  (cd / && HOME=$home XDG_DATA_HOME='' QT_QPA_PLATFORM=offscreen exec "${command[@]}") >"$work/$id.log" 2>&1 &
  pid=$!
  target="$home/.local/share/kelvor/$folder/$placement"
  for _ in $(seq 100); do
    [ -f "$target" ] && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -f "$target" ] || fail "'$exec_line' left no $target: $(cat "$work/$id.log")"
done
echo "Installed programs start: fine."

"${sudo_cmd[@]}" apt-get remove -y -qq kelvor >/dev/null
left=()
while read -r path; do
  [ -e "$path" ] || continue
  # A folder that stays must belong to another package.
  if [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
    continue
  fi
  left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
echo "Removed cleanly: $(wc -l <"$work/files") paths checked."
