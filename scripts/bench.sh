#!/usr/bin/env bash
# Builds and runs the archive benchmark (ratios against plain zlib in the same run).
# Usage: scripts/bench.sh [WORKDIR]
set -uo pipefail
source "$(dirname "$0")/common.sh"
build_native >/dev/null || exit 1
exec "$ZELVONA_ROOT/build/native/bench/archive_bench" "$@"
