#!/bin/sh
# quillbatch-batch with and without its run journal against find + sed -i,
# on a tree shaped like a documentation site: about 4,400 HTML pages of 5 to
# 120 KB (about 160 MB), a few hundred folders.
#
#   bench/bench_docs.sh [BUILD_DIR] [ROUNDS] [OTHER_EXE]
#
# Contenders, each round, each on a fresh copy of the tree (cp -a, then sync,
# neither timed): sed (find -exec sed -i {} +), the program with --no-journal,
# the program with its journal in a fresh folder of its own (so no run starts
# with older runs to drop, and the last run's journal is removed before the
# copy is synced), and, when OTHER_EXE is given, that build of the
# program with its journal the same way (a build from before a change, side by
# side). Default jobs. Every result must be the same bytes as sed's.
set -eu

BUILD=${1:-build}
ROUNDS=${2:-3}
OTHER=${3:-}
EXE=$(cd "$BUILD/bin" && pwd)/quillbatch-batch
BASE=/tmp/qb-bench-docs
TREE=$BASE/tree
[ -x "$EXE" ] || { echo "no $EXE; build first" >&2; exit 1; }

if [ ! -f "$TREE/.complete" ]; then
    rm -rf "$TREE"
    mkdir -p "$TREE"
    echo "generating $TREE ..." >&2
    # 44 sections x 10 folders x 10 pages; sizes spread from 5 to 120 KB.
    LC_ALL=C awk -v root="$TREE" 'BEGIN {
        srand(7)
        for (s = 0; s < 44; s++) for (f = 0; f < 10; f++) {
            dir = sprintf("%s/s%02d/f%d", root, s, f)
            system("mkdir -p " dir)
            for (p = 0; p < 10; p++) {
                name = sprintf("%s/page%02d.html", dir, p)
                size = 5000 + int(115000 * rand() * rand())
                text = "<html><head><title>Page</title></head><body>\n"
                while (length(text) < size)
                    text = text "<p><span class=\"k\">config</span> sets the <a href=\"x.html\">option</a>; " \
                           "see <span>the manual</span> for more.</p>\n"
                printf "%s</body></html>\n", text > name
                close(name)
            }
        }
    }'
    touch "$TREE/.complete"
fi

now() { date +%s%N; }
# The copy and a fresh, empty journal folder; the last run's journal goes
# before the sync, so that freeing its files is not part of the next run.
fresh() {
    rm -rf "$1" "$BASE/state"; mkdir -m 700 "$BASE/state"
    cp -a "$TREE" "$1"; rm -f "$1/.complete"; sync
}
ms() { echo $(( ($2 - $1) / 1000000 )); }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
same() { diff -r "$BASE/sed" "$1" > /dev/null || { echo "$1 differs from sed's result" >&2; exit 1; }; }
run() { exe=$1; shift; "$exe" --mask '*.htm*' --subfolders --replace '</span>' --with '</SPAN>' "$@" > /dev/null; }
journaled() { XDG_STATE_HOME=$BASE/state run "$1" "$2"; }  # exe folder

echo "tree: $(find "$TREE" -name '*.html' | wc -l) pages, $(du -sm "$TREE" | cut -f1) MB; $(nproc) processors"
echo "round  sed  no-journal  journal  ${OTHER:+other  }(ms)   journal/no-journal  journal/sed${OTHER:+  other/sed}"
for r in $(seq 1 "$ROUNDS"); do
    fresh "$BASE/sed"
    t0=$(now); find "$BASE/sed" -name '*.htm*' -exec sed -i 's|</span>|</SPAN>|g' {} +; t1=$(now)
    s=$(ms $t0 $t1)

    fresh "$BASE/plain"
    t0=$(now); XDG_STATE_HOME=$BASE/state run "$EXE" "$BASE/plain" --no-journal; t1=$(now)
    p=$(ms $t0 $t1); same "$BASE/plain"

    fresh "$BASE/journal"
    t0=$(now); journaled "$EXE" "$BASE/journal"; t1=$(now)
    j=$(ms $t0 $t1); same "$BASE/journal"

    o=""
    if [ -n "$OTHER" ]; then
        fresh "$BASE/other"
        t0=$(now); journaled "$OTHER" "$BASE/other"; t1=$(now)
        o=$(ms $t0 $t1); same "$BASE/other"
    fi
    echo "$r      $s  $p  $j  ${o:+$o  }      $(ratio $j $p)  $(ratio $j $s)${o:+  $(ratio $o $s)}"
done
echo "goals: journal <= 1.15 x no-journal, <= 0.60 x sed; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
