#!/usr/bin/env bash
# The Debian package: built by cpack into a temporary directory, it holds
# exactly the programs, the pages, the bash completion, the copyright file
# and the changelog under /usr, its control fields name the
# package, the project's version, a maintainer, a section and the run-time
# libraries (not CaDiCaL, which is linked in statically), and its programs run
# after `dpkg-deb -x`.
#
#   package.sh CPACK BUILD_DIR SOURCE_DIR NAME VERSION MANDIR PROGRAMS PAGES DATADIR DOCDIR
# PROGRAMS and PAGES are comma-separated names.
set -uo pipefail
[ $# -eq 10 ] || { echo "usage: $0 CPACK BUILD_DIR SOURCE_DIR NAME VERSION MANDIR PROGRAMS PAGES DATADIR DOCDIR" >&2; exit 2; }
cpack=$1 build=$2 source=$3 name=$4 version=$5 mandir=$6 programs=$7 pages=$8 datadir=$9 docdir=${10}
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "dpkg-deb not found (apt-get install dpkg): package test skipped"
  exit 77
fi
. "$(dirname "$0")/lib.sh"

build_deb "$cpack" "$build"

# File list: regular files and links only (the directories come with them).
actual=$(dpkg-deb -c "$deb" | awk '$1 ~ /^[-l]/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort)
suffix=""
grep -q "^usr/$mandir/man5/blockfiles.5.gz$" <<<"$actual" && suffix=.gz
expect_files "dpkg-deb -c" "$actual" "$(expected_files usr/bin "usr/$mandir" "$programs" "$pages" "$suffix" "usr/$datadir" "usr/$docdir")"

# Nothing outside /usr, directories included: blockcomb's directory is the
# user's to create, never the package's.
outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -e '^\./$' -e '^\./usr/')
[ -z "$outside" ] || fail "the package holds entries outside /usr: $outside"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$name" ] || fail "Package is '$(field Package)', expected '$name'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected '$version'"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer '$(field Maintainer)' has no address"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Architecture)" ] || fail "no Architecture"
description=$(field Description)
[[ "$description" == *"blockrun"* ]] || fail "the Description does not tell of the programs: $description"
depends=$(field Depends)
# The package names of Depends, without versions or alternatives.
depended=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
# The C++ runtime is a dependency only of programs that link it dynamically
# (BLOCK_STATIC_RUNTIME, 1 or 0 in the environment).
if [ "${BLOCK_STATIC_RUNTIME:-0}" = 1 ]; then
  needed=libc6 unneeded="libstdc++6 libgcc-s1"
else
  needed="libc6 libstdc++6" unneeded=""
fi
for library in $needed; do
  grep -qxF "$library" <<<"$depended" || fail "Depends '$depends' lacks $library"
done
for library in $unneeded; do
  ! grep -qxF "$library" <<<"$depended" || fail "Depends '$depends' names $library, which is linked statically"
done
[[ "$depends" != *cadical* ]] || fail "Depends '$depends' names CaDiCaL, which is linked statically"
[ "$(field Recommends)" = bash-completion ] || fail "Recommends '$(field Recommends)' is not bash-completion"
[ "$(field Suggests)" = "bubblewrap, parallel" ] || fail "Suggests '$(field Suggests)' is not bubblewrap, parallel"

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
for p in ${programs//,/ }; do
  [ -x "$root/usr/bin/$p" ] || fail "usr/bin/$p is not executable after dpkg-deb -x"
done
solve_example "$root/usr/bin/blockrun" "$source"
check_versions "$root/usr/bin" "$version"

[ $failed -eq 0 ] || exit 1
echo "package: $(basename "$deb"), $(printf '%s\n' "$actual" | wc -l) files, Depends: $depends"
