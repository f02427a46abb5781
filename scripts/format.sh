#!/usr/bin/env bash
# Lays the C++ sources out as .clang-format says (Debian 12's clang-format
# 14, as the CodeFormat test checks).
#   scripts/format.sh          # every source of the tree
#   scripts/format.sh FILE...  # these files
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
  exec clang-format -i "$@"
fi
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i
