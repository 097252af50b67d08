#!/bin/sh
# quillbatch-batch against find + sed -i on the same tree, side by side.
#
#   bench/bench_batch.sh [BUILD_DIR] [ROUNDS] [TREE]
#
# BUILD_DIR defaults to ./build, ROUNDS to 3, TREE to "20k":
#   20k   20,000 files of 4096 bytes in 200 folders, 8,000 of them *.htm/*.html
#         with five "word" each
#   100k  100,000 files of 1024 bytes in 1,000 folders, 40,000 of them
#         *.htm/*.html with two "word" each (the cost per file dominates)
# With QB_BENCH_TEXT=utf8 a third of the filler words hold letters beyond
# ASCII (UTF-8), in trees of their own under /tmp/qb-bench-batch-utf8.
# The tree is generated once in /tmp/qb-bench-batch/TREE and reused. Before
# every timed run the tree is copied afresh (cp -a, then sync, neither timed),
# so each contender edits the same untouched files. After each round every
# result must be the same bytes as sed's (diff -r).
#
# Contenders, each round: one sed process after another (find -exec sed -i
# {} +), two sed processes side by side (find -print0 | xargs -0 -P2 -n500
# sed -i), quillbatch-batch with 1, 2 and 4 jobs, and on the 20k tree
# quillbatch-batch --sync=each (default jobs).
#
# sed does not sync what it writes. quillbatch-batch by default puts everything
# it wrote on the disk once at the end (its time includes that syncfs).
# Its run journal is on, in a folder of the benchmark's own that is emptied
# before each of its runs (not timed): no run starts with older runs to drop.
set -eu

BUILD=${1:-build}
ROUNDS=${2:-3}
KIND=${3:-20k}
EXE=$(cd "$BUILD/bin" && pwd)/quillbatch-batch
BASE=/tmp/qb-bench-batch
FILLER="alpha beta gamma delta lorem ipsum dolor amet sit elit"
if [ "${QB_BENCH_TEXT:-ascii}" = utf8 ]; then
    BASE=/tmp/qb-bench-batch-utf8
    FILLER="alpha café gamma naïve lorem Straße dolor — sit ελλάδα"
fi
[ -x "$EXE" ] || { echo "no $EXE; build first" >&2; exit 1; }
case $KIND in
    20k) TREE=$BASE/tree FOLDERS=20 SIZE=4096 WORDS=5 EACH=1 ;;
    100k) TREE=$BASE/tree100k FOLDERS=100 SIZE=1024 WORDS=2 EACH=0 ;;
    *) echo "TREE is 20k or 100k" >&2; exit 2 ;;
esac

if [ ! -f "$TREE/.complete" ]; then
    rm -rf "$TREE"
    mkdir -p "$TREE"
    echo "generating $TREE ..." >&2
    # FOLDERS x 10 folders of 100 files; 2 of every 5 files match *.htm*.
    # Words are separated by spaces, so sed's /g and the program's restart
    # rule agree.
    LC_ALL=C awk -v root="$TREE" -v folders="$FOLDERS" -v size="$SIZE" -v maxwords="$WORDS" -v filler="$FILLER" 'BEGIN {
        srand(42)
        split(filler, w, " ")
        n = 0
        for (a = 0; a < folders; a++) for (b = 0; b < 10; b++) {
            dir = sprintf("%s/d%02d/s%d", root, a, b)
            system("mkdir -p " dir)
            for (i = 0; i < 100; i++) {
                m = (n % 5) < 2
                if (!m) name = sprintf("%s/file%03d.txt", dir, i)
                else if (i % 2) name = sprintf("%s/page%03d.html", dir, i)
                else name = sprintf("%s/page%03d.htm", dir, i)
                s = ""; k = 0; words = 0
                while (length(s) < size) {
                    s = s w[int(rand() * 10) + 1]
                    if (m && words < maxwords && rand() < 0.02) { s = s " word"; words++ }
                    s = s ((++k % 12) ? " " : "\n")
                }
                # Cut to size, not inside a character.
                s = substr(s, 1, size - 1)
                while (substr(s, length(s), 1) >= "\200") s = substr(s, 1, length(s) - 1)
                printf "%s", s "\n" > name
                close(name)
                n++
            }
        }
    }'
    touch "$TREE/.complete"
fi

now() { date +%s%N; }
fresh() { rm -rf "$1"; cp -a "$TREE" "$1"; rm -f "$1/.complete"; sync; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }

OUT=$BASE/run
export XDG_STATE_HOME=$BASE/state
batch() { "$EXE" --mask '*.htm*' --subfolders --replace word --with other "$@" > $BASE/qb.out; }
sedone() { find "$1" -name '*.htm*' -exec sed -i 's/word/other/g' {} +; }
sedtwo() { find "$1" -name '*.htm*' -print0 | xargs -0 -P2 -n500 sed -i 's/word/other/g'; }

# Times one contender on a fresh copy; the sed result is kept to compare.
timed() {
    dir=$BASE/$1
    shift
    fresh "$dir"
    rm -rf "$XDG_STATE_HOME"
    t0=$(now)
    "$@" "$dir"
    t1=$(now)
    [ "$dir" = "$BASE/sed" ] || diff -r "$BASE/sed" "$dir" > /dev/null ||
        { echo "$dir differs from sed's result" >&2; exit 1; }
    [ "$dir" = "$BASE/sed" ] || rm -rf "$dir"
    ms $t0 $t1
}

echo "tree $KIND, $(nproc) processors; quillbatch-batch's default is --jobs=$(nproc)"
echo "round  sed  xargs-P2  jobs=1  jobs=2  jobs=4  each   (ms)   jobs=2/sed  jobs=2/xargs"
: > $BASE/times
for r in $(seq 1 "$ROUNDS"); do
    s=$(timed sed sedone)
    x=$(timed xargs sedtwo)
    q1=$(timed qb batch --jobs=1)
    q2=$(timed qb batch --jobs=2)
    q4=$(timed qb batch --jobs=4)
    e=0
    [ "$EACH" = 0 ] || e=$(timed qb batch --sync=each)
    rm -rf "$BASE/sed"
    echo "$r      $s  $x  $q1  $q2  $q4  $e        $(ratio $q2 $s)  $(ratio $q2 $x)"
    echo "$s $x $q1 $q2 $q4 $e" >> $BASE/times
done
tail -1 $BASE/qb.out
col() { cut -d' ' -f"$1" $BASE/times | sort -n | head -1; }
bs=$(col 1) bx=$(col 2) b1=$(col 3) b2=$(col 4) b4=$(col 5) be=$(col 6)
echo "best of $ROUNDS: sed $bs ms, xargs -P2 $bx ms ($(ratio $bx $bs) x sed)"
for j in 1 2 4; do
    eval b=\$b$j
    echo "  --jobs=$j: $b ms = $(ratio $b $bs) x sed = $(ratio $b $bx) x xargs -P2"
done
[ "$EACH" = 0 ] || echo "  --sync=each: $be ms = $(ratio $be $bs) x sed"
echo "goals (--jobs=2, the default here): <= 0.60 x sed, <= 0.90 x xargs -P2"
echo "text: ${QB_BENCH_TEXT:-ascii}; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
