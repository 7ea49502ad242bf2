# Shared by the install and package tests (sourced).

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# A fresh temporary directory in $work, removed when the script ends.
work=$(mktemp -d "${TMPDIR:-/tmp}/block-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

# build_deb CPACK BUILD_DIR: cpack builds the Debian package into $work/out;
# sets deb to its path. Exits the script when cpack fails or makes other
# than one .deb.
build_deb() {
  local cpack=$1 build=$2 debs
  if ! "$cpack" -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack failed" >&2
    exit 1
  fi
  shopt -s nullglob
  debs=("$work"/out/*.deb)
  shopt -u nullglob
  if [ ${#debs[@]} -ne 1 ]; then
    cat "$work/cpack.log" >&2
    echo "FAIL: expected one .deb in $work/out, found ${#debs[@]}" >&2
    exit 1
  fi
  deb=${debs[0]}
}

# expect_files WHAT ACTUAL EXPECTED: two sorted lists of paths, one per line.
expect_files() {
  local what=$1 actual=$2 expected=$3
  if [ "$actual" != "$expected" ]; then
    fail "$what: the files differ from the programs, pages, completions and documents"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | sed 's/^/  /' >&2
  fi
}

# expected_files BINDIR MANDIR PROGRAMS PAGES SUFFIX DATADIR DOCDIR: the
# installed files, sorted: the programs, the pages, one bash completion file
# per program, the copyright file and the changelog (compressed like the
# pages).
expected_files() {
  local bindir=$1 mandir=$2 programs=$3 pages=$4 suffix=$5 datadir=$6 docdir=$7 p
  {
    for p in ${programs//,/ }; do echo "$bindir/$p"; done
    for p in ${pages//,/ }; do echo "$mandir/man${p##*.}/$p$suffix"; done
    for p in ${programs//,/ }; do echo "$datadir/bash-completion/completions/$p"; done
    echo "$docdir/copyright"
    echo "$docdir/changelog$suffix"
  } | LC_ALL=C sort
}

# solve_example PROGRAM SOURCE_DIR: runs an installed blockrun on the bundled
# example in a fresh directory and compares its result byte for byte.
solve_example() {
  local program=$1 source=$2 dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  cp "$source/examples/overview/BLOCK.IN" "$dir/BLOCK.IN"
  local out status
  out=$(cd "$dir" && "$program" 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "$program: exit status $status, expected 0 ($out)"
  [ -z "$out" ] || fail "$program: printed '$out', expected nothing"
  local expected="1\r\n0 2 3\r\n"
  if ! cmp -s "$dir/BLOCK.OUT" <(printf "$expected"); then
    fail "$program: BLOCK.OUT is not '1 CR LF 0 2 3 CR LF':"
    od -c "$dir/BLOCK.OUT" >&2 || true
  fi
}

# check_versions BINDIR VERSION: the tools with options print
# "<program> VERSION".
check_versions() {
  local bindir=$1 version=$2 p out
  for p in blockcheck blocksolve blockgen blockbatch; do
    out=$("$bindir/$p" --version 2>&1)
    [ "$out" = "$p $version" ] || fail "$p --version printed '$out', expected '$p $version'"
  done
}
