#!/usr/bin/env bash
# Builds the cue fuzzer with clang, replays every input that ever failed it and the
# seeds, then fuzzes for a bounded time. Any crash, leak, timeout or runaway allocation
# fails (libFuzzer exits non-zero and leaves the input in build/fuzz/artifacts/; copy
# it into fuzz/regressions/ once fixed).
# Usage: fuzz/run.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build/fuzz

CXX=${CXX:-$(command -v clang++ || command -v clang++-14)} cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMAT_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build "$build" --target fuzz_cue
fuzzer=$build/bin/fuzz_cue

# libFuzzer writes what it learns into the first folder it is given, so the committed
# seeds are copied and never written to.
mkdir -p "$build/corpus" "$build/seeds" "$build/artifacts"
cp data/sounds/*.wav fuzz/corpus/* "$build/seeds/"
options=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$build/artifacts/" -print_final_stats=1)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer  # stacks with names, if llvm-14 is there
fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "Replaying the regression inputs and the seeds"
"$fuzzer" "${options[@]}" -runs=0 fuzz/regressions "$build/seeds"

echo "Fuzzing for $seconds s"
"$fuzzer" "${options[@]}" -max_total_time="$seconds" "$build/corpus" "$build/seeds" fuzz/regressions
