#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: exactly the programs in BINDIR,
# the pages in MANDIR/man1 and man5, the bash completion in DATADIR and the
# copyright file and changelog in DOCDIR (nothing of the tests or
# benchmarks), the pages as written, and the installed programs work from
# there.
#
#   install.sh CMAKE BUILD_DIR SOURCE_DIR VERSION BINDIR MANDIR PROGRAMS PAGES DATADIR DOCDIR
# PROGRAMS and PAGES are comma-separated names.
set -uo pipefail
[ $# -eq 10 ] || { echo "usage: $0 CMAKE BUILD_DIR SOURCE_DIR VERSION BINDIR MANDIR PROGRAMS PAGES DATADIR DOCDIR" >&2; exit 2; }
cmake=$1 build=$2 source=$3 version=$4 bindir=$5 mandir=$6 programs=$7 pages=$8 datadir=$9 docdir=${10}
. "$(dirname "$0")/lib.sh"

prefix=$work/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi

# Pages are installed compressed when the build found gzip.
suffix=""
[ -e "$prefix/$mandir/man5/blockfiles.5.gz" ] && suffix=.gz
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
expect_files "installed into $prefix" "$actual" "$(expected_files "$bindir" "$mandir" "$programs" "$pages" "$suffix" "$datadir" "$docdir")"

for p in ${programs//,/ }; do
  [ -x "$prefix/$bindir/$p" ] || fail "$bindir/$p is not executable"
done
# No directory but those of the files: blockcomb's directory is the user's to
# create.
dirs=$(cd "$prefix" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort)
expected_dirs=$(printf '%s\n' "$actual" | while read -r f; do
  while [ "${f%/*}" != "$f" ]; do f=${f%/*}; echo "$f"; done
done | LC_ALL=C sort -u)
[ "$dirs" = "$expected_dirs" ] || fail "directories other than those of the files: $(comm -23 <(echo "$dirs") <(echo "$expected_dirs") | tr '\n' ' ')"

# Each installed page is the page of the source tree (blockcomb's as
# configured by the build).
for page in ${pages//,/ }; do
  installed=$prefix/$mandir/man${page##*.}/$page$suffix
  [ -f "$installed" ] || continue
  original=$source/man/$page
  [ "$page" = blockcomb.1 ] && original=$build/man/blockcomb.1
  if [ -n "$suffix" ]; then
    gzip -dc "$installed" | cmp -s - "$original" || fail "$page: installed page differs from $original"
  else
    cmp -s "$installed" "$original" || fail "$page: installed page differs from $original"
  fi
done

for p in ${programs//,/ }; do
  cmp -s "$prefix/$datadir/bash-completion/completions/$p" "$build/completion/blocksolvers.bash" ||
    fail "$datadir/bash-completion/completions/$p differs from the completion made in the build"
done
cmp -s "$prefix/$docdir/copyright" "$source/packaging/copyright" || fail "$docdir/copyright differs from packaging/copyright"

solve_example "$prefix/$bindir/blockrun" "$source"
check_versions "$prefix/$bindir" "$version"

[ $failed -eq 0 ] || exit 1
echo "install: $(printf '%s\n' "$actual" | wc -l) files in $prefix, blockrun solves the example"
