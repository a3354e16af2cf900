#!/usr/bin/env bash
# Runs one fuzz target with the limits every run shares: an input that takes 25
# seconds is a hang, and one allocation over 256 MB is a fault (a small file
# must not make a reader ask for gigabytes). New inputs go to CORPUS ("-": a
# scratch folder thrown away afterwards), the seeds are read from SEEDS, and
# what the run finds (crash-*, leak-*, timeout-*, oom-*) is kept in FINDINGS.
# Further arguments go to libFuzzer (-runs=N, -max_total_time=S, ...). Exits
# non-zero when the run found a fault.
#   run-target.sh TARGET CORPUS SEEDS FINDINGS DICTIONARY|- [LIBFUZZER-ARGUMENTS...]
set -euo pipefail
target=$1 corpus=$2 seeds=$3 findings=$4 dict=$5
shift 5
name=$(basename "$target")
if [ "$corpus" = - ]; then
    corpus=$(mktemp -d "${TMPDIR:-/tmp}/$name-XXXXXX")
    trap 'rm -rf "$corpus"' EXIT
fi
mkdir -p "$corpus" "$findings"

# A small quarantine of freed memory still catches a use after free within an
# input, and halves the time of an execution: with the default, every
# allocation takes pages never touched before.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16
args=(-timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=256 -artifact_prefix="$findings/$name-"
      -print_final_stats=1)
if [ "$dict" != - ]; then args+=(-dict="$dict"); fi
corpora=("$corpus")
if [ -d "$seeds" ]; then corpora+=("$seeds"); fi

if ! "$target" "${args[@]}" "$@" "${corpora[@]}"; then
    echo "$name: found a fault; the input that shows it is in $findings (rerun: $target FILE)" >&2
    exit 1
fi
