#!/usr/bin/env bash
# The program's smoke run, as a user would start it, in a fresh folder:
#   smoke_run.sh PROGRAM CHECKER offscreen|xvfb
# The program writes next to itself, so a copy of it runs in the folder.
set -euo pipefail
program=$1 checker=$2 mode=$3
folder=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-smoke-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cp "$program" "$folder/ombrel"
# Without a runtime folder from the session, as for root: the program makes
# its own (in TMPDIR, here the fresh folder), prints nothing about it and
# removes it at the end. A normal start prints nothing at all.
export TMPDIR=$folder
case $mode in
  offscreen) env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen timeout 300 "$folder/ombrel" --smoke ;;
  xvfb) env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR timeout 300 xvfb-run -a -s "-screen 0 1920x1080x24" "$folder/ombrel" --smoke ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac >"$folder/said" 2>&1 || status=$?
if [[ -s $folder/said ]]; then
  echo "the program printed:" >&2
  cat "$folder/said" >&2
  exit 1
fi
((${status:-0} == 0)) || exit "$status"
if compgen -G "$folder/ombrel-runtime-*" >/dev/null; then
  echo "the program left its runtime folder behind" >&2
  exit 1
fi
"$checker" "$folder"
