#!/bin/sh
# Starts Quillbatch (installed as bin/quillbatch; the menu entry runs it too).
#
# The program reads and writes its settings only in a settings file that
# already exists, and never creates one itself. So that settings persist from
# the first start, an empty one is created here when it is missing and its
# folder can be made; an existing file is never touched. Set
# QB_NO_SETTINGS_FILE to any non-empty value to keep it from doing so.
if [ -z "${QB_NO_SETTINGS_FILE:-}" ]; then
  # The folder the program looks in: $XDG_CONFIG_HOME when it is an absolute
  # path, else ~/.config; folders it makes are private, as the program's are.
  case ${XDG_CONFIG_HOME:-} in
    /*) config=$XDG_CONFIG_HOME ;;
    *) config=${HOME:+$HOME/.config} ;;
  esac
  if [ -n "$config" ] && (umask 077 && mkdir -p "$config/quillbatch") &&
     [ ! -e "$config/quillbatch/settings.ini" ] && [ ! -L "$config/quillbatch/settings.ini" ]; then
    : >> "$config/quillbatch/settings.ini"
  fi
fi
# QB_PROGRAM names a program outside the installed layout (scripts/start.sh
# starts the one in the build folder through this launcher).
bindir=$(dirname "$(readlink -f "$0")")
exec "${QB_PROGRAM:-${bindir%/*}/lib/quillbatch/quillbatch}" "$@"
