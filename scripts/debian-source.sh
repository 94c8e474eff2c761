#!/usr/bin/env bash
# Fetches one Debian source package at the upstream version given, unpacks it with Debian's own
# patches applied, and prints the folder that holds it. The folder is named after the Debian
# version it holds (PACKAGE-DEBIAN_VERSION), so a new Debian revision of the same upstream version
# (a security update) is fetched anew, and a second call for an unchanged revision fetches nothing.
#
#   scripts/debian-source.sh PACKAGE UPSTREAM_VERSION   e.g. scripts/debian-source.sh curl 7.88.1
#
# The revision is the newest one of that upstream version that apt's lists name and the mirror
# serves: a mirror can list a revision whose files it lacks, and then the next older one serves.
# The lists are as fresh as the machine's last `apt-get update`.
#
# apt verifies what it downloads against the signed archive index, so only Debian's mirrors are
# reached. When no deb-src entry is configured, one is added for the suites already in use.
set -euo pipefail

package=$1
upstream=$2
cache=${QV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quarnvale-launcher}
sources=$cache/sources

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

mkdir -p "$sources"
# Several builds may ask for the same package at once; one fetches, the others then find it.
exec 9>"$sources/.$package.lock"
flock 9

newest=$(echo "$versions" | head -n 1)
work=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
for version in $versions; do
  dest=$sources/$package-$version
  if [ ! -f "$dest/.unpacked" ]; then
    work=$(mktemp -d "$sources/.fetch-$package.XXXXXX")
    # apt warns that it cannot sandbox a download into a private folder; say only real failures.
    # --only-source: a binary package of the same name must not pick the version.
    if ! (cd "$work" && apt-get source --only-source --download-only -qq "$package=$version" \
      >/dev/null 2>apt.log); then
      failure=$(cat "$work/apt.log")
      rm -rf "$work"
      work=""
      continue
    fi
    (cd "$work" && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
    touch "$work/unpacked/.unpacked"
    rm -rf "$dest"
    mv "$work/unpacked" "$dest"
  fi
  [ "$version" = "$newest" ] ||
    echo "debian-source: $package $newest is missing on the mirror; using $version" >&2
  echo "$dest"
  exit 0
done
echo "$failure" >&2
exit 1
