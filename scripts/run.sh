#!/usr/bin/env bash
# Sets up, builds the window program (only it) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window program needs no test, fuzz or Windows tools.
PLANSET_NEEDS=build scripts/setup.sh planset
exec build/app/planset "$@"
