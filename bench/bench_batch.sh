#!/bin/sh
# quillbatch-batch against find + sed -i on the same tree, side by side.
#
#   bench/bench_batch.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to ./build, ROUNDS to 3. The tree (20,000 files of 4096
# bytes in 200 folders, 8,000 of them *.htm/*.html with five "word" each) is
# generated once in /tmp/qb-bench-batch/tree and reused. Before every timed run
# the tree is copied afresh (cp -a, then sync, neither timed), so each
# contender edits the same untouched files. After each round the two results
# must be the same bytes (diff -r).
#
# sed does not sync what it writes; quillbatch-batch syncs every file it saves.
# To show what that costs, the program also runs with fsync made a no-op
# through LD_PRELOAD, and both sed and that run are timed again including one
# `sync -f` of the file system at the end (all data durable). That run is a
# measurement only; the program itself always syncs each file.
set -eu

BUILD=${1:-build}
ROUNDS=${2:-3}
EXE=$(cd "$BUILD/bin" && pwd)/quillbatch-batch
BASE=/tmp/qb-bench-batch
TREE=$BASE/tree
[ -x "$EXE" ] || { echo "no $EXE; build first" >&2; exit 1; }

if [ ! -f "$TREE/.complete" ]; then
    rm -rf "$TREE"
    mkdir -p "$TREE"
    echo "generating $TREE ..." >&2
    # 200 folders of 100 files; 2 of every 5 files match *.htm*. Words are
    # separated by spaces, so sed's /g and the program's restart rule agree.
    awk -v root="$TREE" 'BEGIN {
        srand(42)
        split("alpha beta gamma delta lorem ipsum dolor amet sit elit", w, " ")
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
                printf "%s", substr(s, 1, 4095) "\n" > name
                close(name)
                n++
            }
        }
    }'
    touch "$TREE/.complete"
fi

LIB=$BASE/nofsync.so
if [ ! -f "$LIB" ]; then
    printf 'int fsync(int fd){(void)fd;return 0;}\nint fdatasync(int fd){(void)fd;return 0;}\n' > $BASE/nofsync.c
    cc -shared -fPIC -O2 -o "$LIB" $BASE/nofsync.c
fi

now() { date +%s%N; }
fresh() { rm -rf "$1"; cp -a "$TREE" "$1"; rm -f "$1/.complete"; sync; }
ms() { echo $(( ($2 - $1) / 1000000 )); }

SED=$BASE/sed QB=$BASE/qb NOSYNC=$BASE/nosync
# $1: the folder; $2: a library to preload, or nothing
batch() { env ${2:+LD_PRELOAD=$2} "$EXE" --mask '*.htm*' --subfolders --replace word --with other "$1"; }
best() { sort -n | head -1; }
: > $BASE/times
echo "round  sed  sed+syncfs  quillbatch-batch  no-fsync  no-fsync+syncfs   (ms)"
for r in $(seq 1 "$ROUNDS"); do
    fresh "$SED"
    t0=$(now); find "$SED" -name '*.htm*' -exec sed -i 's/word/other/g' {} +; t1=$(now)
    sync -f "$SED"; t2=$(now)
    s=$(ms $t0 $t1) ss=$(ms $t0 $t2)

    fresh "$QB"
    t0=$(now); batch "$QB" > $BASE/qb.out; t1=$(now)
    q=$(ms $t0 $t1)

    fresh "$NOSYNC"
    t0=$(now); batch "$NOSYNC" "$LIB" > /dev/null; t1=$(now)
    sync -f "$NOSYNC"; t2=$(now)
    n=$(ms $t0 $t1) ns=$(ms $t0 $t2)

    diff -r "$SED" "$QB" > /dev/null || { echo "round $r: sed and quillbatch-batch differ" >&2; exit 1; }
    diff -r "$SED" "$NOSYNC" > /dev/null || { echo "round $r: sed and the no-fsync run differ" >&2; exit 1; }
    echo "$r      $s  $ss  $q  $n  $ns"
    echo "$s $ss $q $n $ns" >> $BASE/times
done
tail -1 $BASE/qb.out
col() { cut -d' ' -f"$1" $BASE/times | best; }
bs=$(col 1) bss=$(col 2) bq=$(col 3) bn=$(col 4) bns=$(col 5)
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
echo "best of $ROUNDS: sed $bs ms; quillbatch-batch $bq ms = $(ratio $bq $bs) x sed"
echo "  without per-file fsync: $bn ms = $(ratio $bn $bs) x sed;" \
     "each followed by one syncfs: sed $bss ms, quillbatch-batch $bns ms = $(ratio $bns $bss) x"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$SED" "$QB" "$NOSYNC"
