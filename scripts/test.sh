#!/usr/bin/env bash
# Checks the formatting, then builds and runs every test twice: a warnings-as-errors
# build, then one under AddressSanitizer and UndefinedBehaviorSanitizer, where any
# report fails.
# Between the two, the cue fuzzer runs for a minute (VORMAT_FUZZ_SECONDS).
set -euo pipefail
cd "$(dirname "$0")/.."
# Every long step says what it does; a silence, what is still at work (the tests
# running, the files compiling): CTest names a test only once it has finished.
exec 3>&1 4>&2 > >(scripts/progress.sh $$) 2>&1
narrator=$!
trap 'exec >&3 2>&4; wait "$narrator"' EXIT

scripts/install-deps.sh test
echo "Checking the formatting..."
scripts/check-format.sh
jobs=$(nproc)

echo "Building and running the tests, warnings as errors (build/test)..."
# The benchmarks are built too, so that they cannot rot; bench/ runs them.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMAT_WERROR=ON -DVORMAT_BENCH=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

echo "Fuzzing the opening of a cue for ${VORMAT_FUZZ_SECONDS:-60} s..."
fuzz/run.sh "${VORMAT_FUZZ_SECONDS:-60}"

echo "Building and running the tests under AddressSanitizer and UndefinedBehaviorSanitizer (build/sanitize)..."
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORMAT_WERROR=ON \
    -DVORMAT_SANITIZE=address,undefined
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
