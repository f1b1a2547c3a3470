#!/usr/bin/env bash
# The checks beside the tests, as CI runs them after scripts/test.sh:
#   1. the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-asan/), every test run;
#   2. every fuzzer built with clang (build-fuzz/) and run for 60 seconds on a
#      copy of its seed corpus tests/fuzz/<area>/corpus/<fuzzer>/, as many at
#      once as there are cores: one per file reader, the views fuzzer
#      (tests/fuzz/views/), which draws every view of what the result readers
#      accept, and the verified matcher's three methods against each other.
#      An input that takes more than 20 seconds or 2 GB fails the run;
#   3. the code style: clang-format --dry-run --Werror over src, tests and bench;
#   4. the layers: no include under src/ points up the layers of
#      docs/architecture.md, or across them where its arrows do not allow it.
# Installs what is missing first. Every check runs even when an earlier one
# fails; the script fails when any of them did. Arguments name a subset
# (e.g. `check.sh code_style`); ORVANE_FUZZ_SECONDS shortens the fuzzing. A fuzzer's findings are kept
# in build-fuzz/findings/<fuzzer>/.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang and its runtime libraries (libFuzzer, the sanitizers) for the fuzzers.
bash scripts/setup.sh clang libclang-rt-dev clang-format

FUZZ_SECONDS=${ORVANE_FUZZ_SECONDS:-60}
failures=()

# -O1 and line tables only: the build takes much less time than with -O2 -g,
# and the sanitizers' reports still name functions, files and lines.
sanitized_suite() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DORVANE_WERROR=ON -DORVANE_SANITIZE=ON -DORVANE_BUILD_BENCHMARKS=OFF >/dev/null || return 1
  cmake --build build-asan || return 1
  (cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
}

# Runs one fuzzer on a scratch copy of its corpus, so that the inputs it
# finds stay out of the repository.
run_fuzzer() {
  local source=$1
  local area name corpus scratch status
  area=$(basename "$(dirname "$source")")
  name=$(basename "$source" .cpp)
  corpus=tests/fuzz/$area/corpus/$name
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    echo "check.sh: $name has no seed corpus in $corpus" >&2
    return 1
  fi
  scratch=$(mktemp -d)
  cp "$corpus"/* "$scratch"/
  mkdir -p "build-fuzz/findings/$name"
  echo "== $name: ${FUZZ_SECONDS} s on $(ls "$scratch" | wc -l) seed(s)" >&2
  status=0
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build-fuzz/tests/fuzz/$area/$name" -max_total_time="$FUZZ_SECONDS" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/findings/$name/" "$scratch" >"build-fuzz/findings/$name.log" 2>&1 || status=$?
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "build-fuzz/findings/$name.log" >&2
    echo "check.sh: $name failed (status $status); its input is in build-fuzz/findings/$name/" >&2
    return 1
  fi
  grep -E "^Done [0-9]+ runs" "build-fuzz/findings/$name.log" | tail -n 1 >&2
}

fuzzers() {
  local sources=(tests/fuzz/*/*_fuzzer.cpp) targets=() source failed=0
  for source in "${sources[@]}"; do targets+=("$(basename "$source" .cpp)"); done
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_BUILD_FUZZERS=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_GUI=OFF >/dev/null || return 1
  cmake --build build-fuzz --target "${targets[@]}" || return 1
  # As many fuzzers at once as there are cores.
  local running=0
  for source in "${sources[@]}"; do
    if [ "$running" -ge "$(nproc)" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    run_fuzzer "$source" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  return "$failed"
}

code_style() {
  find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 clang-format --dry-run --Werror
}

layers() {
  python3 scripts/lib/check_layers.py
}

checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(sanitized_suite fuzzers code_style layers)
for check in "${checks[@]}"; do
  echo "== check.sh: $check" >&2
  "$check" || failures+=("$check")
done

if [ ${#failures[@]} -gt 0 ]; then
  echo "check.sh: FAILED: ${failures[*]}" >&2
  exit 1
fi
echo "check.sh: all checks passed" >&2
