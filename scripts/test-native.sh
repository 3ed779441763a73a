#!/usr/bin/env bash
# Native part of the tests: the GoogleTest suite through ctest.
# Usage: test-native.sh RESULTS_FILE
set -uo pipefail
source "$(dirname "$0")/common.sh"
results=$1

if ! build_native; then
    log "native build failed"
    record_result "$results" native 0 1
    exit 1
fi

out=$(mktemp)
(cd "$ZELVONA_ROOT/build/native" && ctest --output-on-failure -j"$(nproc)") 2>&1 | tee "$out"
line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -n 1)
rm -f "$out"
if [ -z "$line" ]; then
    record_result "$results" native 0 1
    exit 1
fi
failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
record_result "$results" native $((total - failed)) "$failed"
[ "$failed" -eq 0 ] && [ "$total" -gt 0 ]
