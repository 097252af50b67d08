#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for DURATION seconds.
#
#   scripts/fuzz.sh [DURATION]      DURATION in seconds, 30 when not given
#
# A target is a file fuzz/fuzz_<name>.cpp with its seeds in fuzz/corpus/<name>/;
# adding both is all it takes to add one. Inputs found on the way go to a
# working corpus in the build folder, never into the repository; an input
# that breaks a target is saved there too, and the script fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
duration=${1:-30}
build=${QB_FUZZ_BUILD_DIR:-$top/build-fuzz}

# The fuzzer needs clang and its runtime; the normal build does not.
"$top/scripts/deps.sh" clang libclang-rt-dev

names=()
for src in "$top"/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  names+=("${name#fuzz_}")
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQB_BUILD_FUZZ=ON -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF
fi
cmake --build "$build" --parallel --target "${names[@]/#/fuzz_}"

failed=0
summary=()
for name in "${names[@]}"; do
  seeds="$top/fuzz/corpus/$name"
  work="$build/fuzz/work/$name"
  artifacts="$build/fuzz/crashes/$name/"
  log="$build/fuzz/$name.log"
  mkdir -p "$seeds" "$work" "$artifacts"
  echo "== fuzz_$name for ${duration}s"
  status=0
  "$build/fuzz/fuzz_$name" -max_total_time="$duration" -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$work" "$seeds" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    summary+=("fuzz_$name: FAILED (exit $status), input saved in $artifacts")
    failed=1
  else
    summary+=("fuzz_$name: ${runs:-?} runs in ${secs:-?} s, $(ls "$work" | wc -l) inputs in its corpus")
  fi
done
printf '%s\n' "${summary[@]}"
exit "$failed"
