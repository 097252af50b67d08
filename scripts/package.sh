#!/usr/bin/env bash
# Builds and packs Quillbatch into a Debian package, build/quillbatch_<version>_<arch>.deb
# (or under $QB_BUILD_DIR), and prints its path. Install it with
#   sudo apt install ./build/quillbatch_*.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$top/build}
"$top/scripts/build.sh" >&2
# dpkg-shlibdeps, which works out the package's Depends from the programs.
if ! command -v dpkg-shlibdeps >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends dpkg-dev
fi
cd "$build"
rm -f quillbatch_*.deb
cpack -G DEB >&2
ls "$build"/quillbatch_*.deb
