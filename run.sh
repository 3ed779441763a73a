#!/usr/bin/env bash
# The main job: builds what it needs (installing missing Debian packages) and
# demonstrates the package tool on generated sample product files.
set -euo pipefail
cd "$(dirname "$0")"
exec bash scripts/demo-package.sh "$@"
