#!/usr/bin/env bash
# Builds a libFuzzer target with clang (ASan + UBSan) and runs it.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET] [extra libFuzzer flags...]
#   SECONDS default 60; TARGET reader (default) or differential.
# The corpus grows in build/fuzz/corpus-TARGET, seeded from tests/fuzz/seeds
# (reader) or tests/fuzz/seeds-differential; crashes land in build/fuzz/artifacts.
# Exit status is libFuzzer's: 0 when nothing was found.
set -uo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-60}
target=${2:-reader}
shift 2 || shift || true

ensure_packages "${NATIVE_PACKAGES[@]}" clang libclang-rt-14-dev || exit 1
build=${ZELVONA_FUZZ_BUILD:-$ZELVONA_ROOT/build/fuzz}
cmake -S "$ZELVONA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZELVONA_BUILD_FUZZ=ON -DZELVONA_BUILD_TESTS=OFF -DZELVONA_BUILD_BENCH=OFF >/dev/null || exit 1
cmake --build "$build" --target "${target}_fuzzer" -j"$(nproc)" >/dev/null || exit 1

corpus="$build/corpus-$target"
seeds="$ZELVONA_ROOT/tests/fuzz/seeds"
[ "$target" = reader ] || seeds="$seeds-$target"
mkdir -p "$corpus" "$build/artifacts"
cp -n "$seeds"/* "$corpus/" 2>/dev/null || true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/tests/fuzz/${target}_fuzzer" "$corpus" -max_total_time="$seconds" -max_len=8192 \
    -timeout=10 -rss_limit_mb=1024 -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$@"
