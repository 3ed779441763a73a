#!/usr/bin/env bash
# Short fuzzing runs (well under a minute in all), one test per target: the
# package reader, and one thread against several.
# Usage: test-fuzz-smoke.sh RESULTS_FILE
set -uo pipefail
source "$(dirname "$0")/common.sh"
results=$1
passed=0 failed=0
for run in "reader ${ZELVONA_FUZZ_SECONDS:-20}" "differential ${ZELVONA_FUZZ_DIFF_SECONDS:-15}"; do
    set -- $run
    log=$(mktemp)
    if bash "$(dirname "$0")/fuzz.sh" "$2" "$1" >"$log" 2>&1; then
        log "fuzz $1: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') inputs, nothing found"
        passed=$((passed + 1))
    else
        tail -n 40 "$log" >&2
        failed=$((failed + 1))
    fi
    rm -f "$log"
done
record_result "$results" fuzz-smoke "$passed" "$failed"
