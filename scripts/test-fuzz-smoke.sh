#!/usr/bin/env bash
# A short fuzzing run of the package reader (well under a minute), counted as one test.
# Usage: test-fuzz-smoke.sh RESULTS_FILE
set -uo pipefail
source "$(dirname "$0")/common.sh"
results=$1
log=$(mktemp)
if bash "$(dirname "$0")/fuzz.sh" "${ZELVONA_FUZZ_SECONDS:-20}" >"$log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|#[0-9]+.*DONE)' "$log" | tail -n 2 >&2
    record_result "$results" fuzz-smoke 1 0
else
    tail -n 40 "$log" >&2
    record_result "$results" fuzz-smoke 0 1
fi
rm -f "$log"
