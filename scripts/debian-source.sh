#!/usr/bin/env bash
# Fetches one Debian source package at the upstream version given, unpacks it with Debian's own
# patches applied, and prints the folder that holds it. Sources are kept in the cache outside the
# clone, so a second call fetches nothing.
#
#   scripts/debian-source.sh PACKAGE UPSTREAM_VERSION   e.g. scripts/debian-source.sh curl 7.88.1
#
# apt verifies what it downloads against the signed archive index, so only Debian's mirrors are
# reached. When no deb-src entry is configured, one is added for the suites already in use.
set -euo pipefail

package=$1
upstream=$2
cache=${QV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quarnvale-launcher}
dest="$cache/sources/$package-$upstream"
if [ -f "$dest/.unpacked" ]; then
  echo "$dest"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

has_deb_src() {
  grep -rqsE '^[[:space:]]*(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}

if ! has_deb_src; then
  echo "setup: adding deb-src entries for Debian's source packages" >&2
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/quarnvale-deb-src.sources >/dev/null
  else
    grep -hE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list 2>/dev/null |
      sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' |
      $sudo tee /etc/apt/sources.list.d/quarnvale-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
fi

# The Debian revisions of the wanted upstream version, newest first (security updates included).
pick_versions() {
  apt-cache showsrc "$package" 2>/dev/null | awk '/^Version:/ {print $2}' |
    grep -E "^([0-9]+:)?${upstream//./\\.}([+~-]|$)" | sort -uVr || true
}
versions=$(pick_versions)
if [ -z "$versions" ]; then
  $sudo apt-get update -qq
  versions=$(pick_versions)
fi
if [ -z "$versions" ]; then
  echo "debian-source: no source package $package at version $upstream" >&2
  exit 1
fi

mkdir -p "$cache/sources"
work=$(mktemp -d "$cache/sources/.fetch-$package.XXXXXX")
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  # apt warns that it cannot sandbox a download into a private folder; say only real failures.
  # --only-source: a binary package of the same name must not pick the version. A mirror can
  # list a revision whose files it lacks; an older revision of the same upstream version serves.
  fetched=""
  for version in $versions; do
    if apt-get source --only-source --download-only -qq "$package=$version" >/dev/null 2>apt.log; then
      fetched=$version
      break
    fi
    rm -f ./*.dsc ./*.tar.* ./*.diff.gz
  done
  if [ -z "$fetched" ]; then
    cat apt.log >&2
    exit 1
  fi
  [ "$fetched" = "$(echo "$versions" | head -n 1)" ] ||
    echo "debian-source: $package $(echo "$versions" | head -n 1) is missing on the mirror; using $fetched" >&2
  dsc=$(ls ./*.dsc)
  dpkg-source --no-check -x "$dsc" unpacked >/dev/null
)
touch "$work/unpacked/.unpacked"
rm -rf "$dest"
mv "$work/unpacked" "$dest"
echo "$dest"
