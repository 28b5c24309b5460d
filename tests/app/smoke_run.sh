#!/usr/bin/env bash
# The program's smoke run, as a user would start it, in a fresh folder:
#   smoke_run.sh PROGRAM CHECKER offscreen|xvfb
# The program writes next to itself, so a copy of it runs in the folder.
set -euo pipefail
program=$1 checker=$2 mode=$3
folder=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-smoke-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cp "$program" "$folder/ombrel"
mkdir -m 700 "$folder/runtime"
export XDG_RUNTIME_DIR=$folder/runtime
case $mode in
  offscreen) env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 300 "$folder/ombrel" --smoke ;;
  xvfb) env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY timeout 300 xvfb-run -a -s "-screen 0 1920x1080x24" "$folder/ombrel" --smoke ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
rm -rf "$folder/runtime"
"$checker" "$folder"
