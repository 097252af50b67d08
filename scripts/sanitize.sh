#!/usr/bin/env bash
# The tests under the sanitizers, each build in a folder of its own:
#   - AddressSanitizer + UndefinedBehaviorSanitizer: every test;
#   - ThreadSanitizer: the tests where threads share work: the file list and
#     the scan (the scan's worker and the window thread share the list), All
#     in the window (it saves on a thread of its own), the saver itself, the
#     run journal and the batch command's jobs.
#
#   scripts/sanitize.sh [asan|tsan]...     both when none is named
#
# Build folders: build-asan/ and build-tsan/ (or $QB_ASAN_BUILD_DIR,
# $QB_TSAN_BUILD_DIR). Qt itself is not instrumented; what ThreadSanitizer
# reports inside it is suppressed by tools/sanitizers/tsan-qt.supp, which names
# only Qt's libraries.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
supp="$top/tools/sanitizers"
jobs=$(nproc)

"$top/scripts/deps.sh"

# configure DIR FLAGS: a lean build (no benchmarks) with the given flags.
configure() {
  local dir=$1 flags=$2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DQB_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-O1 -g1 -fno-omit-frame-pointer $flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags"
  fi
}

run_asan() {
  local dir=${QB_ASAN_BUILD_DIR:-$top/build-asan}
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan-qt.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
  configure "$dir" "-fsanitize=address,undefined -fno-sanitize-recover=undefined"
  cmake --build "$dir" --parallel
  ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs"
}

run_tsan() {
  local dir=${QB_TSAN_BUILD_DIR:-$top/build-tsan}
  export TSAN_OPTIONS="suppressions=$supp/tsan-qt.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0"
  # Qt's own threads would otherwise run GLib's (uninstrumented) event loop.
  export QT_NO_GLIB=1
  echo "== ThreadSanitizer: the file list, the scan, All, the saver, the journal and the batch jobs"
  configure "$dir" "-fsanitize=thread"
  cmake --build "$dir" --parallel --target core_tests cli_tests quillbatch-batch tst_filelist tst_scan \
    tst_transform tst_allsync
  ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs" \
    -R '^((FileList|FolderWalk|ScanMask|DocumentSaver|RunJournal|TreeAccess)\.|.*Batch(Jobs|Interrupt)\.|gui\.tst_(filelist|scan|transform|allsync)$)'
}

modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(asan tsan)
for mode in "${modes[@]}"; do
  case "$mode" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    *) echo "unknown sanitizer: $mode (asan or tsan)" >&2; exit 2 ;;
  esac
done
