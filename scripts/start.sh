#!/usr/bin/env bash
# Builds Quillbatch and starts it.
# Set QB_NO_SETTINGS_FILE=1 to keep it from creating an empty settings file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "quillbatch: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Start it from a desktop session, or under a virtual one: xvfb-run -a $0" >&2
  exit 1
fi
# The program remembers its settings only in a settings file that exists;
# create an empty one on first start so that they persist.
if [ -z "${QB_NO_SETTINGS_FILE:-}" ]; then
  conf="${XDG_CONFIG_HOME:-$HOME/.config}/quillbatch"
  if mkdir -p "$conf" && [ ! -e "$conf/settings.ini" ]; then
    : > "$conf/settings.ini"
  fi
fi
exec "$build/bin/quillbatch" "$@"
