#!/usr/bin/env bash
# The main job: builds everything (installing missing Debian packages), packs
# generated sample product files into Zelvona.daz and runs the real setup
# program under Wine in a fresh prefix: on your display when DISPLAY is set,
# otherwise headless, driven through a complete install, then prints what it
# installed. See scripts/run-setup.sh. `./run.sh package` only demonstrates
# the package tool (build, list, verify, extract).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = package ]; then
    shift
    exec bash scripts/demo-package.sh "$@"
fi
exec bash scripts/run-setup.sh "$@"
