#!/usr/bin/env bash
# Runs every test: native (GoogleTest), then the Windows parts under Wine where
# they exist. Installs what it needs. Ends with one line: "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

results=$(mktemp)
trap 'rm -f "$results"' EXIT
status=0
for part in scripts/test-native.sh scripts/test-fuzz-smoke.sh scripts/test-windows.sh; do
    [ -f "$part" ] || continue
    log "running ${part#scripts/}"
    bash "$part" "$results" || status=1
done

passed=0 failed=0
while read -r name p f; do
    log "$name: $p passed, $f failed"
    passed=$((passed + p))
    failed=$((failed + f))
done <"$results"
[ "$failed" -gt 0 ] && status=1
echo "$passed passed, $failed failed"
exit $status
