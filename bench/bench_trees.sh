#!/bin/bash
# What leaving files out and taking file lists costs, side by side with the
# tools the user would otherwise use.
#
#   bench/bench_trees.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to ./build, ROUNDS to 5; the best time of the rounds
# counts, after one warm-up run of each contender (warm cache).
#
# The tree, generated once in /tmp/qb-bench-trees/repo and reused: a git
# repository of 100,000 files in 1,000 folders (d00..d99/s0..s9, 100 files
# each, 2 of 5 named *.htm), 95,000 of them committed and 5,000 untracked
# (d95..d99); beside them 5,000 files in build/ and 2,000 *.o files among
# the others, which .gitignore ignores; and the repository's own .git.
#
# 1. --gitignore: `git ls-files -co --exclude-standard` (git's own listing of
#    what it does not ignore) against the walk with git's rules, timed by
#    bench_gitignore (see there). Before it, one quillbatch-batch --gitignore
#    run (names only, a text in no name, --dry-run, no journal) must count as
#    many files as git lists.
# 2. --files-from: the 20,000 files of d00..d19, listed (git ls-files -z) and
#    handed over with -0, against the scan of d00..d19 (--subfolders, the
#    other folders, build/ and the *.o files excluded), both a names-only dry
#    run as above; in each round one right after the other.
set -eu

BUILD=${1:-build}
ROUNDS=${2:-5}
EXE=$(cd "$BUILD/bin" && pwd)/quillbatch-batch
BASE=/tmp/qb-bench-trees
REPO=$BASE/repo
[ -x "$EXE" ] || { echo "no $EXE; build first" >&2; exit 1; }

if [ ! -f "$BASE/.complete" ]; then
    rm -rf "$BASE"
    mkdir -p "$REPO"
    echo "generating $REPO ..." >&2
    LC_ALL=C awk -v root="$REPO" 'BEGIN {
        ext[0] = ".htm"; ext[1] = ".txt"; ext[2] = ".htm"; ext[3] = ".css"; ext[4] = ".md"
        for (a = 0; a < 100; a++) for (b = 0; b < 10; b++) {
            dir = sprintf("%s/d%02d/s%d", root, a, b)
            system("mkdir -p " dir)
            for (i = 0; i < 100; i++) { f = sprintf("%s/f%03d%s", dir, i, ext[i % 5]); print "word " i > f; close(f) }
            for (i = 0; i < 2; i++) { f = sprintf("%s/o%d.o", dir, i); print "object" > f; close(f) }
        }
        for (b = 0; b < 50; b++) {
            dir = sprintf("%s/build/b%02d", root, b)
            system("mkdir -p " dir)
            for (i = 0; i < 100; i++) { f = sprintf("%s/out%03d.htm", dir, i); print "built" > f; close(f) }
        }
    }'
    printf 'build/\n*.o\n' > "$REPO/.gitignore"
    (cd "$REPO" && git init -q && git add .gitignore d[0-8]? d9[0-4] &&
        git -c user.name=bench -c user.email=bench@example.org commit -q -m tree)
    touch "$BASE/.complete"
fi

now() { date +%s%N; }
ms_of() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
# A run that lists the files, looks at each name and writes nothing.
names_run() { "$EXE" --names-only --replace=QQQQQ --with=x --dry-run --no-journal --mask='*' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cd "$REPO"
git_count=$(git ls-files -co --exclude-standard | wc -l)
run_count=$(names_run --subfolders --gitignore . | sed -n 's/^dry run: \([0-9]*\) files scanned.*/\1/p')
[ "$git_count" = "$run_count" ] || { echo "git lists $git_count files, the run $run_count" >&2; exit 1; }

echo "git repository of $(find . -type f -not -path './.git/*' | wc -l) files, $git_count not ignored"
"$(dirname "$EXE")/bench/bench_gitignore" "$REPO"

git ls-files -z -co --exclude-standard d0? d1? > "$BASE/list20k"
list_count=$(tr -cd '\0' < "$BASE/list20k" | wc -c)
echo
echo "$list_count files of d00..d19; best of $ROUNDS, warm cache"
# Round by round, one after the other, so that the load of the machine
# weighs on both alike.
list_run() { names_run --files-from="$BASE/list20k" -0 .; }
scan_run() { names_run --subfolders --exclude='d[2-9]?' --exclude=build --exclude='*.o' .; }
list_run > /dev/null; scan_run > /dev/null
t_list="" t_scan20=""
for _ in $(seq "$ROUNDS"); do
    t0=$(now); list_run > /dev/null; t1=$(now); scan_run > /dev/null; t2=$(now)
    a=$(( (t1 - t0) / 1000 )) b=$(( (t2 - t1) / 1000 ))
    if [ -z "$t_list" ] || [ "$a" -lt "$t_list" ]; then t_list=$a; fi
    if [ -z "$t_scan20" ] || [ "$b" -lt "$t_scan20" ]; then t_scan20=$b; fi
done
t_list=$(ms_of "$t_list")
t_scan20=$(ms_of "$t_scan20")
printf '  %-58s %9s ms\n' "quillbatch-batch --subfolders, d00..d19 (the scan)" "$t_scan20"
printf '  %-58s %9s ms  %s x the scan (goal <= 1.00)\n' "quillbatch-batch --files-from=LIST -0, the same files" "$t_list" "$(ratio "$t_list" "$t_scan20")"
