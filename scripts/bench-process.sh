#!/usr/bin/env bash
# Times a whole-process AWG download on the virtual module: `zevra download`
# of a full-size SINE definition (0x7FF000 samples: 6,288,384 words on
# AWG_KE), with the fast word path and with the reference walk
# (ZEVRA_FAST_PATHS=0), alternately in the same run. Prints every run, the
# medians, M words/s and the ratio to the 13.3 M words/s USB 2.0 bulk carries.
#
# usage: scripts/bench-process.sh [BUILD_DIR] [FAST_RUNS] [WALK_EVERY]
#   BUILD_DIR   folder holding the zevra program (default build-bench)
#   FAST_RUNS   fast-path runs (default 11)
#   WALK_EVERY  one walk run after every this many fast runs (default 4; 0: none)
# MODEL (default AWG_KE) picks the virtual module.
set -euo pipefail
build="${1:-build-bench}"
fast_runs="${2:-11}"
walk_every="${3:-4}"
model="${MODEL:-AWG_KE}"
zevra="$(cd "$build" && pwd)/zevra"
[ -x "$zevra" ] || { echo "no $zevra: build it first (make bench)" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zevra_process_XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'NAME=Full sine\nWAVEFORM_CODE=1\nDATALENGTH=7FF000\nDELAY=0\nPARA_N_D=1\nPARA_D0=1.23E8\n' > full.wfa

# One run: prints "seconds words".
run() {
    local t0 t1 out
    t0=$(date +%s.%N)
    out=$(env ZEVRA_SIM="$model:7" "$@" "$zevra" download full.wfa awg 7 --log-dir . --json)
    t1=$(date +%s.%N)
    local words
    words=$(printf '%s' "$out" | sed -n 's/.*"words_sent": *\([0-9]*\).*/\1/p')
    printf '%s' "$out" | grep -q '"downloaded": true' || { echo "download failed: $out" >&2; exit 1; }
    awk -v a="$t0" -v b="$t1" -v w="$words" 'BEGIN { printf "%.6f %s\n", b - a, w }'
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
fast=() walk=() words=0
for ((i = 1; i <= fast_runs; ++i)); do
    read -r s words < <(run)
    fast+=("$s")
    printf 'fast %2d: %.3f s\n' "$i" "$s"
    if [ "$walk_every" -gt 0 ] && [ $((i % walk_every)) -eq 0 ]; then
        read -r s words < <(run ZEVRA_FAST_PATHS=0)
        walk+=("$s")
        printf 'walk    : %.3f s\n' "$s"
    fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
fm=$(printf '%s\n' "${fast[@]}" | median)
fmin=$(printf '%s\n' "${fast[@]}" | sort -g | head -1)
fmax=$(printf '%s\n' "${fast[@]}" | sort -g | tail -1)
awk -v w="$words" -v m="$fm" -v lo="$fmin" -v hi="$fmax" -v n="${#fast[@]}" 'BEGIN {
    printf "fast: median %.3f s over %d runs (%.3f to %.3f): %.1f M words/s, %.2fx USB\n", m, n, lo, hi, w / m / 1e6, w / m / 13.3e6 }'
if [ "${#walk[@]}" -gt 0 ]; then
    wm=$(printf '%s\n' "${walk[@]}" | median)
    awk -v w="$words" -v m="$wm" -v n="${#walk[@]}" 'BEGIN {
        printf "walk: median %.3f s over %d runs: %.2f M words/s, %.2fx USB\n", m, n, w / m / 1e6, w / m / 13.3e6 }'
fi
echo "words: $words"
