#!/bin/sh
# quillbatch-batch --regex against sed -E, side by side in each round:
#
#   tree   20,000 files of 4096 bytes in 200 folders, 8,000 of them *.htm/*.html,
#          each with a "Copyright YYYY" line: --replace='Copyright (\d{4})'
#          --with='Copyright 2026 (was $1)' against
#          find -exec sed -E -i 's/Copyright ([0-9]{4})/Copyright 2026 (was \1)/g' {} +
#   big    one 50 MB file with 500,000 matches of a simple pattern
#          ('v([0-9]+)' -> 'w$1') against sed -E -i on it
#
#   bench/bench_regex.sh [BUILD_DIR] [ROUNDS]
#
# Every contender works on a fresh copy (cp -a, then sync, not timed); the
# program's journal is off (--no-journal) so that the engine is what is
# measured; every result must be the same bytes as sed's.
set -eu

BUILD=${1:-build}
ROUNDS=${2:-3}
EXE=$(cd "$BUILD/bin" && pwd)/quillbatch-batch
BASE=/tmp/qb-bench-regex
[ -x "$EXE" ] || { echo "no $EXE; build first" >&2; exit 1; }

if [ ! -f "$BASE/.complete" ]; then
    rm -rf "$BASE"
    mkdir -p "$BASE/tree" "$BASE/big"
    echo "generating $BASE ..." >&2
    LC_ALL=C awk -v root="$BASE/tree" 'BEGIN {
        srand(11)
        filler = "alpha beta gamma delta lorem ipsum dolor amet sit elit"
        split(filler, w, " ")
        for (a = 0; a < 20; a++) for (b = 0; b < 10; b++) {
            dir = sprintf("%s/d%02d/s%d", root, a, b)
            system("mkdir -p " dir)
            for (i = 0; i < 100; i++) {
                m = i % 5
                if (m >= 2) name = sprintf("%s/file%03d.txt", dir, i)
                else if (i % 2) name = sprintf("%s/page%03d.html", dir, i)
                else name = sprintf("%s/page%03d.htm", dir, i)
                s = sprintf("<footer>Copyright %d Example</footer>\n", 1990 + int(rand() * 30))
                while (length(s) < 4096) s = s w[1 + int(rand() * 10)] " "
                printf "%s\n", substr(s, 1, 4095) > name
                close(name)
            }
        }
        big = root "/../big/big.txt"
        for (i = 0; i < 500000; i++) printf "item v%d alpha beta gamma delta lorem ipsum dolor amet sit elit x\n", i > big
    }'
    touch "$BASE/.complete"
fi

now() { date +%s%N; }
fresh() { rm -rf "$2"; cp -a "$1" "$2"; sync; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
same() { diff -r "$1" "$2" > /dev/null || { echo "$2 differs from sed's result" >&2; exit 1; }; }

echo "$(nproc) processors; journal off"
echo "round  tree: sed -E  program  ratio    big: sed -E  program  ratio   (ms)"
for r in $(seq 1 "$ROUNDS"); do
    fresh "$BASE/tree" "$BASE/t-sed"
    t0=$(now); find "$BASE/t-sed" -name '*.htm*' -exec sed -E -i 's/Copyright ([0-9]{4})/Copyright 2026 (was \1)/g' {} +; t1=$(now)
    ts=$(ms $t0 $t1)
    fresh "$BASE/tree" "$BASE/t-qb"
    t0=$(now)
    "$EXE" --no-journal --regex --subfolders --replace='Copyright (\d{4})' --with='Copyright 2026 (was $1)' \
        "$BASE/t-qb" > /dev/null
    t1=$(now)
    tq=$(ms $t0 $t1); same "$BASE/t-sed" "$BASE/t-qb"

    fresh "$BASE/big" "$BASE/b-sed"
    t0=$(now); sed -E -i 's/v([0-9]+)/w\1/g' "$BASE/b-sed/big.txt"; t1=$(now)
    bs=$(ms $t0 $t1)
    fresh "$BASE/big" "$BASE/b-qb"
    t0=$(now); "$EXE" --no-journal --regex --mask='*.txt' --replace='v([0-9]+)' --with='w$1' "$BASE/b-qb" > /dev/null; t1=$(now)
    bq=$(ms $t0 $t1); same "$BASE/b-sed" "$BASE/b-qb"
    echo "$r      $ts  $tq  $(ratio $tq $ts)       $bs  $bq  $(ratio $bq $bs)"
done
echo "goals: tree <= 0.60 x sed -E, big <= 1.00 x sed -E; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
