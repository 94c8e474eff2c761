#!/bin/sh
# The Windows libraries' prefix key follows what goes into them: the same versions give the same
# key, while a new Debian revision of one source package or a new compiler gives another.
#   windows_deps_key_test.sh PATH/TO/windows-deps.sh
set -eu
script=$1
versions='brotli       brotli                       1.0.9-2
curl         curl                         7.88.1-10+deb12u5
icu          icu                          72.1-3+deb12u1
zlib         libz-mingw-w64-dev           1:1.2.13+dfsg-1
toolchain    gcc-mingw-w64-x86-64-posix   12.2.0-14+deb12u1+25.2+b1
toolchain    binutils-mingw-w64-x86-64    2.40-2+10.4'

key() { printf '%s\n' "$1" | "$script" --key; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

base=$(key "$versions")
echo "$base" | grep -Eq '^[0-9a-f]{12}$' || fail "not a key: '$base'"
[ "$(key "$versions")" = "$base" ] || fail "the same versions gave another key"
for change in 's/7.88.1-10+deb12u5/7.88.1-10+deb12u6/' 's/72.1-3+deb12u1/72.1-3+deb12u2/' \
  's/1:1.2.13+dfsg-1/1:1.2.13+dfsg-2/' 's/25.2+b1/25.3/' 's/2.40-2+10.4/2.40-2+10.5/'; do
  changed=$(printf '%s\n' "$versions" | sed "$change")
  [ "$changed" != "$versions" ] || fail "the change $change changed nothing"
  [ "$(key "$changed")" != "$base" ] || fail "the change $change kept the key $base"
done
echo "the key follows the versions"
