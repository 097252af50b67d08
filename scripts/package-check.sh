#!/usr/bin/env bash
# Builds the Debian package and checks it: its file list, its Depends line,
# lintian, the programs started from the unpacked package, the launcher's
# settings file, the manual pages against --help, the bash completion, the
# AppStream metadata, and what `cmake --install` puts in place.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$top/build}

tools=(dpkg-dev lintian appstream man-db bash-completion desktop-file-utils)
installed=$(dpkg-query -W -f='${Status}\n' "${tools[@]}" 2>/dev/null | grep -c "install ok installed" || true)
if [ "$installed" -ne ${#tools[@]} ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${tools[@]}"
fi

deb=$("$top/scripts/package.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

version=$(sed -n 's/^project(quillbatch VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "quillbatch_${version}_${arch}.deb" ] &&
  pass "package name $(basename "$deb")" || fail "package named $(basename "$deb")"

# ---- file list: every file and link, nothing more, nothing less -----------------
expected="$work/expected" actual="$work/actual"
sort > "$expected" <<'EOF'
./usr/bin/quillbatch
./usr/bin/quillbatch-batch -> ../lib/quillbatch/quillbatch-batch
./usr/lib/quillbatch/bugreport.txt
./usr/lib/quillbatch/data.ini
./usr/lib/quillbatch/help/preview.png
./usr/lib/quillbatch/help/quillbatch.html
./usr/lib/quillbatch/quillbatch
./usr/lib/quillbatch/quillbatch-batch
./usr/lib/quillbatch/suggestion.txt
./usr/share/applications/quillbatch.desktop
./usr/share/bash-completion/completions/quillbatch-batch
./usr/share/doc/quillbatch/changelog.gz
./usr/share/doc/quillbatch/copyright
./usr/share/icons/hicolor/64x64/apps/quillbatch.png
./usr/share/icons/hicolor/scalable/apps/quillbatch.svg
./usr/share/man/man1/quillbatch-batch.1.gz
./usr/share/man/man1/quillbatch.1.gz
./usr/share/metainfo/org.example.quillbatch.metainfo.xml
EOF
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' |
  sort > "$actual"
if diff -u "$expected" "$actual"; then pass "file list"; else fail "file list (- expected, + in the package)"; fi
if dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $2 != "root/root" { bad = 1 } END { exit bad }'; then
  pass "every file belongs to root"
else
  fail "files not owned by root"
fi

# ---- Depends, as dpkg-shlibdeps computed it ---------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_on=$(sed 's/, /\n/g' <<< "$depends" | sed 's/ (.*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  if grep -qxF "$lib" <<< "$depends_on"; then pass "depends on $lib"; else fail "Depends lacks $lib"; fi
done
grep -q '(>= ' <<< "$depends" && pass "Depends has versions" || fail "Depends has no versions"

# ---- lintian: no errors; the warnings are printed ---------------------------------
lintian_out=$(lintian --no-cfg --fail-on none --display-level '>=warning' "$deb" 2>&1 || true)
[ -n "$lintian_out" ] && echo "$lintian_out"
if grep -q '^E:' <<< "$lintian_out"; then fail "lintian reports errors"; else pass "lintian: no errors"; fi

# ---- the programs from the unpacked package ---------------------------------------
root="$work/root"
dpkg -x "$deb" "$root"
batch="$root/usr/bin/quillbatch-batch"
out=$("$batch" --version) && [ "$out" = "quillbatch-batch (Quillbatch) $version" ] &&
  pass "--version: $out" || fail "--version printed '$out'"
"$batch" --help > "$work/help.txt" && grep -q '^Usage: quillbatch-batch ' "$work/help.txt" &&
  pass "--help" || fail "--help"

# ---- manual pages: render cleanly at 80 columns, version, page agrees with --help --
for page in "$root"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] && pass "man $name renders without warnings" ||
    fail "man $name warns: $warnings"
  zcat "$page" | grep -q "^\.TH .*\"Quillbatch $version\"" &&
    pass "man $name names version $version" || fail "man $name does not name version $version"
done
page_text="$work/page.txt"
MANWIDTH=80 man -l "$root/usr/share/man/man1/quillbatch-batch.1.gz" 2>/dev/null | col -b > "$page_text"
options_of() { grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' "$1" | sed 's/^[ ,]*//' | grep -vx -- '-' | sort -u; }
# Options of the help's option table and of the page's OPTIONS section.
sed -n '/^Files:/,/^$/p' "$work/help.txt" | grep -E '^ +-' > "$work/help-options"
sed -n '/^OPTIONS/,/^OUTPUT/p' "$page_text" | grep -E '^ {7}-' > "$work/page-options"
if diff <(options_of "$work/help-options") <(options_of "$work/page-options"); then
  pass "the page lists the options of --help"
else
  fail "options differ between --help (<) and the page (>)"
fi
flat() { tr -s ' \t\n' '   ' < "$1"; }  # the text as one line, for phrases broken or justified over lines
for form in "changed: " "renamed: " "read-only: " "same file as " "would change" "would rename"; do
  flat "$work/help.txt" | grep -qF "$form" && flat "$page_text" | grep -qF "$form" ||
    fail "output form '$form' not in both --help and the page"
done
status_of() { sed -n '/^Exit status:/,/^Interrupted/p' "$1" | grep -oE '^ +[0-9]  ' | tr -d ' '; }
page_status=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$page_text" | grep -oE '^ {7}[0-9] ' | tr -d ' ')
[ "$(status_of "$work/help.txt")" = "$page_status" ] && pass "exit statuses agree" ||
  fail "exit statuses: --help '$(status_of "$work/help.txt" | xargs)', page '$(xargs <<< "$page_status")'"
flat "$page_text" | grep -qF "subfolder could not be read" &&
  flat "$work/help.txt" | grep -qF "subfolder could not be read" ||
  fail "status 1 for an unreadable subfolder missing from --help or the page"

# ---- launcher: the settings file is created once, never overwritten ----------------
# Each case starts the launcher from the unpacked package; the program stays up
# (offscreen) until timeout ends it, so exit status 124 shows that it started.
launch() {  # launch ENV... : runs the packaged launcher with that environment
  (cd "$work" && env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "$@" timeout 4 "$root/usr/bin/quillbatch")
}
run_case() {  # run_case NAME EXPECTED-SETTINGS-FILE-OR-- ENV...
  local name=$1 expect=$2 rc=0
  shift 2
  launch "$@" >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 124 ] || { fail "launcher, $name: program did not keep running (status $rc)"; return; }
  if [ "$expect" = "--" ]; then
    [ -z "$(find "$work/h" -name settings.ini 2>/dev/null)" ] && pass "launcher, $name: no settings file" ||
      fail "launcher, $name: created $(find "$work/h" -name settings.ini)"
  else
    [ -f "$expect" ] && [ ! -s "$expect" ] && pass "launcher, $name: empty $expect" ||
      fail "launcher, $name: no empty $expect"
  fi
}
fresh() { rm -rf "$work/h"; mkdir -p "$work/h"; }
fresh; run_case "first start" "$work/h/home/.config/quillbatch/settings.ini" HOME="$work/h/home"
conf="$work/h/home/.config/quillbatch"
[ "$(stat -c %a "$conf")" = 700 ] && pass "launcher: settings folder is private" ||
  fail "launcher: settings folder has mode $(stat -c %a "$conf")"
printf '[Main]\nMask=*.txt\n' > "$conf/settings.ini"
launch HOME="$work/h/home" >/dev/null 2>&1 || true
[ "$(cat "$conf/settings.ini")" = "$(printf '[Main]\nMask=*.txt')" ] &&
  pass "launcher: second start keeps the settings" || fail "launcher: second start changed the settings file"
fresh; run_case "XDG_CONFIG_HOME" "$work/h/xdg/quillbatch/settings.ini" \
  HOME="$work/h/home" XDG_CONFIG_HOME="$work/h/xdg"
fresh; run_case "relative XDG_CONFIG_HOME, as the program ignores it" \
  "$work/h/home/.config/quillbatch/settings.ini" HOME="$work/h/home" XDG_CONFIG_HOME=rel
fresh; run_case "QB_NO_SETTINGS_FILE" -- HOME="$work/h/home" QB_NO_SETTINGS_FILE=1
fresh; : > "$work/h/file"
run_case "folder cannot be made" -- HOME="$work/h/file/home"

# ---- bash completion --------------------------------------------------------------
complete_words() {  # complete_words LINE : what Tab offers at the end of LINE
  (cd "$work/h" && PATH="$root/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_LINE=$2 COMP_POINT=${#2}
    read -ra COMP_WORDS <<< "$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _quillbatch_batch quillbatch-batch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd,' _ \
    "$root/usr/share/bash-completion/completions/quillbatch-batch" "$1" 2>/dev/null)
}
fresh; mkdir -p "$work/h/sub" "$work/h/sub two"; : > "$work/h/sub.htm"
while IFS='|' read -r line want; do
  got=$(complete_words "$line")
  [ "$got" = "$want" ] && pass "completion of '$line'" || fail "completion of '$line': '$got', not '$want'"
done <<'EOF'
quillbatch-batch --ma|--mask=
quillbatch-batch --s|--subfolders,--sync=
quillbatch-batch --names|--names,--names-only
quillbatch-batch --sync |each,end
quillbatch-batch --mask |
quillbatch-batch --replace=a --with |
quillbatch-batch su|sub,sub two
EOF
# "=" splits words for bash; the completion joins them again.
got=$(cd "$work/h" && bash -c '
  source /usr/share/bash-completion/bash_completion; source "$1"
  COMP_LINE="quillbatch-batch --sync=ea"; COMP_POINT=${#COMP_LINE}
  COMP_WORDS=(quillbatch-batch --sync = ea); COMP_CWORD=3
  _quillbatch_batch quillbatch-batch ea =; echo "${COMPREPLY[*]}"' _ \
  "$root/usr/share/bash-completion/completions/quillbatch-batch")
[ "$got" = "each" ] && pass "completion of '--sync=ea'" || fail "completion of '--sync=ea': '$got'"

# ---- desktop entry and AppStream metadata ------------------------------------------
desktop-file-validate "$root/usr/share/applications/quillbatch.desktop" &&
  pass "desktop entry valid" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.metainfo.xml &&
  pass "AppStream metadata valid" || fail "AppStream metadata"
grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml &&
  pass "AppStream release $version" || fail "AppStream metadata has no release $version"

# ---- cmake --install puts the pages and the completion in place too ----------------
DESTDIR="$work/dest" cmake --install "$build" --prefix /usr/local >/dev/null
for f in share/man/man1/quillbatch.1.gz share/man/man1/quillbatch-batch.1.gz \
         share/bash-completion/completions/quillbatch-batch bin/quillbatch bin/quillbatch-batch \
         share/metainfo/org.example.quillbatch.metainfo.xml; do
  [ -e "$work/dest/usr/local/$f" ] && pass "cmake --install: $f" || fail "cmake --install lacks $f"
done

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures failed" >&2
  exit 1
fi
echo "package check: all passed ($(basename "$deb"))"
