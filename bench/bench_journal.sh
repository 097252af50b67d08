#!/bin/sh
# Preview, run journal and undo of quillbatch-batch on the tree of
# bench_batch.sh (20,000 files, 8,000 *.htm* with five "word" each):
#
#   sed        find ... -exec sed -i over a fresh copy
#   diff       quillbatch-batch --diff > /dev/null (the preview; writes nothing)
#   first      --diff until its first byte of output
#   plain      a run with --no-journal
#   journal    the same run keeping the replaced files in the journal
#   undo       --undo of that run
#
#   bench/bench_journal.sh [BUILD_DIR] [ROUNDS]
#
# Each contender works on a fresh copy (cp -a and sync, not timed). No side
# syncs at the end (--sync=end is the default for both runs; sed none): the
# figures compare the work itself. The journal goes to a folder of its own.
set -eu

BUILD=${1:-build}
ROUNDS=${2:-3}
EXE=$(cd "$BUILD/bin" && pwd)/quillbatch-batch
BASE=/tmp/qb-bench-batch
TREE=$BASE/tree
[ -f "$TREE/.complete" ] || { echo "no $TREE: run bench/bench_batch.sh once first" >&2; exit 1; }
export XDG_STATE_HOME=$BASE/state

now() { date +%s%N; }
fresh() { rm -rf "$1"; cp -a "$TREE" "$1"; rm -f "$1/.complete"; sync; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
batch() { "$EXE" --mask '*.htm*' --subfolders --replace word --with other "$@"; }

W=$BASE/journal-work
echo "round  sed  diff  first  plain  journal  undo   (ms)"
for r in $(seq 1 "$ROUNDS"); do
    fresh "$W"
    t0=$(now); find "$W" -name '*.htm*' -exec sed -i 's/word/other/g' {} +; t1=$(now)
    s=$(ms $t0 $t1)

    fresh "$W"
    t0=$(now); batch --diff "$W" > /dev/null 2>&1 || true; t1=$(now)
    d=$(ms $t0 $t1)
    t0=$(now); batch --diff "$W" 2>/dev/null | head -c 1 > /dev/null; t1=$(now)
    f=$(ms $t0 $t1)

    t0=$(now); batch --no-journal "$W" > /dev/null; t1=$(now)
    p=$(ms $t0 $t1)

    fresh "$W"
    rm -rf "$XDG_STATE_HOME"
    t0=$(now); batch "$W" > /dev/null; t1=$(now)
    j=$(ms $t0 $t1)
    sync
    t0=$(now); "$EXE" --undo > /dev/null; t1=$(now)
    u=$(ms $t0 $t1)
    diff -r "$TREE" "$W" -x .complete > /dev/null || { echo "undo left a difference" >&2; exit 1; }
    echo "$r      $s  $d  $f  $p  $j  $u"
done
rm -rf "$W" "$XDG_STATE_HOME"
