#!/usr/bin/env bash
# The chance test's honesty check and the chance count's calibration (see
# bench/chance/chance_honesty.cpp): about 11,000 searches, a few minutes on
# many cores and some 20 on two. Not part of CI. Builds with the test
# command's settings first; exits 1 when the p-values fail their
# Kolmogorov-Smirnov test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON -DORVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build --target chance_honesty
build/bench/chance/chance_honesty
