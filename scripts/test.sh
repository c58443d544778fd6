#!/usr/bin/env bash
# Checks the formatting, then builds and runs every test twice: a warnings-as-errors
# build, then one under AddressSanitizer and UndefinedBehaviorSanitizer, where any
# report fails.
# Between the two, the cue fuzzer runs for a minute (VORMAT_FUZZ_SECONDS).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
scripts/check-format.sh
jobs=$(nproc)

# The benchmarks are built too, so that they cannot rot; bench/ runs them.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMAT_WERROR=ON -DVORMAT_BENCH=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

fuzz/run.sh "${VORMAT_FUZZ_SECONDS:-60}"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORMAT_WERROR=ON \
    -DVORMAT_SANITIZE=address,undefined
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
