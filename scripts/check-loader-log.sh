#!/usr/bin/env bash
# Fails when a process built with a sanitizer unloaded a GL driver.
#   scripts/check-loader-log.sh FOLDER
# FOLDER holds the dynamic loader's files of a run (LD_DEBUG=files with
# LD_DEBUG_OUTPUT=FOLDER/ld: one ld.PID a process).
set -euo pipefail
folder=$1
shopt -s nullglob
files=("$folder"/ld.*)
if [ ${#files[@]} -eq 0 ]; then
    echo "check-loader-log: no loader files in $folder: the check saw no process" >&2
    exit 1
fi
offenders=()
for f in "${files[@]}"; do
    grep -q 'file=[^ ]*_dri\.so \[[0-9]*\];  destroying link map' "$f" || continue
    grep -q 'file=[^ ]*lib[at]san\.so' "$f" || continue
    program=$(grep -m1 -o 'needed by [^ ]* \[0\]' "$f" | sed 's/needed by \(.*\) \[0\]/\1/')
    offenders+=("${program##*/} (${f##*.})")
done
if [ ${#offenders[@]} -gt 0 ]; then
    echo "A sanitizer process unloaded the GL driver, so its leak reports cannot name it: ${offenders[*]}" >&2
    exit 1
fi
echo "Loader check: ${#files[@]} processes, no sanitizer process unloaded a GL driver"
