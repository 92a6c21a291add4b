#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings up a demo monitor: installs what is missing, builds ostrel20, its companion programs (the
# archiver OTArchive, the viewer OTView, the rebuild otDBCreate, the site import otSiteImport, the
# service controller otSVCControl) and the supplied country data, makes a program folder with one
# site whose access log a small writer keeps appending to, and runs the monitor in the foreground
# (headless when there is no display, one line per scan). Ctrl-C ends it through its normal
# shut-down; then build/bin/OTView, with the same folders, shows the demo's site and its day.
#   ./run-demo.sh            demo folder build/demo (OSTREL_DEMO names another)
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps
jobs=${OSTREL_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target ostrel20 OTArchive OTView otDBCreate otSiteImport otSVCControl \
      supplied_data

demo=$(realpath -m "${OSTREL_DEMO:-build/demo}")
mkdir -p "$demo/home" "$demo/machine" "$demo/xdg" "$demo/logs"
export OSTREL_HOME=$demo/home OSTREL_MACHINE_STORE=$demo/machine XDG_CONFIG_HOME=$demo/xdg
# Without it Qt warns at every start and falls back to a folder in /tmp.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$demo/runtime
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
# The supplied country data: the monitor's look-up and the viewer's start need it.
mkdir -p "$OSTREL_HOME/Data"
for file in Countries.txt IPCC.DBF; do
  [ -f "$OSTREL_HOME/Data/$file" ] || cp "build/Data/$file" "$OSTREL_HOME/Data/$file"
done
sites=$OSTREL_HOME/OSTREL.INI
if [ ! -f "$sites" ]; then
  cat >"$sites" <<INI
[Demo Site]
Type=2
Unix=True
Folder=$demo/logs
Cluster=False
Mask=access*.log
Domain=www.demo.example
HomePage=index.html
Frequency=5
Paused=False
WebAccess=False
INI
fi

log=$demo/logs/access.log
scripts/demo-log-writer "$log" 2 &
writer=$!
trap 'kill "$writer" 2>/dev/null || true' EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
cat <<TEXT
Demo monitor
  program folder  $OSTREL_HOME (sites file OSTREL.INI)
  program log     $OSTREL_HOME/Data/QVM.LOG
  tables          $OSTREL_HOME/Data/*.DBF (SQLite files: sqlite3 $OSTREL_HOME/Data/Visitor.DBF .tables)
  growing log     $log
Stop it with Ctrl-C (or kill -TERM the ostrel20 process); it shuts down normally.
The viewer, then or meanwhile, on the same folders:
  OSTREL_HOME=$OSTREL_HOME OSTREL_MACHINE_STORE=$OSTREL_MACHINE_STORE XDG_CONFIG_HOME=$XDG_CONFIG_HOME build/bin/OTView
TEXT
status=0
build/bin/ostrel20 DEMO || status=$?
echo "Monitor ended (exit $status); the log: $OSTREL_HOME/Data/QVM.LOG"
exit "$status"
