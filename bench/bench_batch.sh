#!/bin/sh
# quillbatch-batch against find + sed -i on the same tree, side by side.
#
#   bench/bench_batch.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to ./build, ROUNDS to 3. With QB_BENCH_TEXT=utf8 a third
# of the filler words hold letters beyond ASCII (UTF-8), in a tree of its own
# (/tmp/qb-bench-batch-utf8). The tree (20,000 files of 4096
# bytes in 200 folders, 8,000 of them *.htm/*.html with five "word" each) is
# generated once in /tmp/qb-bench-batch/tree and reused. Before every timed run
# the tree is copied afresh (cp -a, then sync, neither timed), so each
# contender edits the same untouched files. After each round the two results
# must be the same bytes (diff -r).
#
# sed does not sync what it writes. quillbatch-batch by default puts everything
# it wrote on the disk once at the end (its time includes that sync), and with
# --sync=each before going on to the next file. sed is also timed with one
# `sync -f` at the end, so that both sides have the data on the disk.
set -eu

BUILD=${1:-build}
ROUNDS=${2:-3}
EXE=$(cd "$BUILD/bin" && pwd)/quillbatch-batch
TEXT=${QB_BENCH_TEXT:-ascii}
BASE=/tmp/qb-bench-batch
WORDS="alpha beta gamma delta lorem ipsum dolor amet sit elit"
if [ "$TEXT" = utf8 ]; then
    BASE=/tmp/qb-bench-batch-utf8
    WORDS="alpha café gamma naïve lorem Straße dolor — sit ελλάδα"
fi
TREE=$BASE/tree
[ -x "$EXE" ] || { echo "no $EXE; build first" >&2; exit 1; }

if [ ! -f "$TREE/.complete" ]; then
    rm -rf "$TREE"
    mkdir -p "$TREE"
    echo "generating $TREE ..." >&2
    # 200 folders of 100 files; 2 of every 5 files match *.htm*. Words are
    # separated by spaces, so sed's /g and the program's restart rule agree.
    LC_ALL=C awk -v root="$TREE" -v words="$WORDS" 'BEGIN {
        srand(42)
        split(words, w, " ")
        n = 0
        for (a = 0; a < 20; a++) for (b = 0; b < 10; b++) {
            dir = sprintf("%s/d%02d/s%d", root, a, b)
            system("mkdir -p " dir)
            for (i = 0; i < 100; i++) {
                m = (n % 5) < 2
                if (!m) name = sprintf("%s/file%03d.txt", dir, i)
                else if (i % 2) name = sprintf("%s/page%03d.html", dir, i)
                else name = sprintf("%s/page%03d.htm", dir, i)
                s = ""; k = 0; words = 0
                while (length(s) < 4096) {
                    s = s w[int(rand() * 10) + 1]
                    if (m && words < 5 && rand() < 0.02) { s = s " word"; words++ }
                    s = s ((++k % 12) ? " " : "\n")
                }
                # Cut at 4095 bytes, not inside a character.
                s = substr(s, 1, 4095)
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

SED=$BASE/sed QB=$BASE/qb EACH=$BASE/each
batch() { "$EXE" --mask '*.htm*' --subfolders --replace word --with other "$@"; }
best() { sort -n | head -1; }
: > $BASE/times
echo "round  sed  sed+sync  quillbatch-batch  --sync=each   (ms)"
for r in $(seq 1 "$ROUNDS"); do
    fresh "$SED"
    t0=$(now); find "$SED" -name '*.htm*' -exec sed -i 's/word/other/g' {} +; t1=$(now)
    sync -f "$SED"; t2=$(now)
    s=$(ms $t0 $t1) ss=$(ms $t0 $t2)

    fresh "$QB"
    t0=$(now); batch "$QB" > $BASE/qb.out; t1=$(now)
    q=$(ms $t0 $t1)

    fresh "$EACH"
    t0=$(now); batch --sync=each "$EACH" > /dev/null; t1=$(now)
    e=$(ms $t0 $t1)

    diff -r "$SED" "$QB" > /dev/null || { echo "round $r: sed and quillbatch-batch differ" >&2; exit 1; }
    diff -r "$SED" "$EACH" > /dev/null || { echo "round $r: sed and the --sync=each run differ" >&2; exit 1; }
    echo "$r      $s  $ss  $q  $e"
    echo "$s $ss $q $e" >> $BASE/times
done
tail -1 $BASE/qb.out
col() { cut -d' ' -f"$1" $BASE/times | best; }
bs=$(col 1) bss=$(col 2) bq=$(col 3) be=$(col 4)
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
echo "best of $ROUNDS: sed $bs ms; quillbatch-batch $bq ms = $(ratio $bq $bs) x sed" \
     "($(ratio $bq $bss) x sed followed by sync)"
echo "  --sync=each: $be ms = $(ratio $be $bs) x sed"
echo "text: $TEXT; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$SED" "$QB" "$EACH"
