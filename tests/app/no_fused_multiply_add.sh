#!/usr/bin/env bash
# Fails when the built program holds a fused multiply-add instruction (the
# FMA3, FMA4 and AVX-512 forms: vfmadd, vfmsub, vfnmadd, vfnmsub, vfmaddsub,
# vfmsubadd): such a build rounds once where the code rounds twice and no
# longer replays a default build bit for bit. Arguments: objdump, program.
set -euo pipefail
objdump=$1 program=$2
found=$("$objdump" -d --no-show-raw-insn -C "$program" |
  awk '/^[0-9a-f]+ <.*>:$/ { function_name = $0 } /\tvfn?m(add|sub)/ { print function_name; print }')
if [[ -n $found ]]; then
  echo "Fused multiply-add instructions in $program:"
  echo "$found"
  exit 1
fi
echo "No fused multiply-add instruction in $program."
