#!/usr/bin/env bash
# Builds and runs the archive benchmark (ratios against plain zlib and its
# peers in the same run). pigz is a baseline the targets need; igzip (isal)
# is reported.
# Usage: scripts/bench.sh [--durable] [WORKDIR [DISKDIR]]  (--durable: the
# flushed extraction on disk alone)
set -uo pipefail
source "$(dirname "$0")/common.sh"
ensure_packages pigz isal || exit 1
build_native >/dev/null || exit 1
exec "$ZELVONA_ROOT/build/native/bench/archive_bench" "$@"
