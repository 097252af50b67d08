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
# The launcher creates an empty settings file on first start, as the
# installed program's does, so that settings persist.
QB_PROGRAM="$build/bin/quillbatch" exec "$top/packaging/quillbatch-launcher.sh" "$@"
