#!/usr/bin/env bash
# Installs what the build, the tests and `make run` need and is not there yet: Debian packages
# and the npm package that carries the launcher's font. Quiet when everything is present.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  g++ cmake ninja-build pkg-config make
  # Debian source packages (scripts/debian-source.sh): nanosvg comes from one
  dpkg-dev
  # libraries
  libcurl4-openssl-dev libssl-dev ca-certificates nlohmann-json3-dev libcpp-httplib-dev
  libarchive-dev libglfw3-dev libimgui-dev libfreetype-dev libbrotli-dev libfontconfig-dev
  libstb-dev libicu-dev libgtest-dev libgmock-dev
  # font package and asset script
  nodejs npm python3 python3-fonttools python3-brotli python3-shapely librsvg2-bin
  # tests: real tools, a real window, a real browser
  curl gzip tar libarchive-tools xvfb xauth xdotool imagemagick x11-utils libgl1-mesa-dri chromium
  # tests: an installed font with Cyrillic, Greek and CJK letters for names in other scripts
  fonts-wqy-microhei
  # the Windows build: mingw-w64 (posix threads), Debian's mingw zlib, and Wine to run it; Wine's
  # Schannel loads GnuTLS and its X11 driver the X extension libraries and OpenGL, all of which
  # it only recommends (scripts/windows-deps.sh builds the rest)
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 libgnutls30
  libxcursor1 libxi6 libxinerama1 libxrandr2 libxrender1 libxcomposite1 libxfixes3 libxxf86vm1 libgl1
)

# Groups named on the command line add what only some targets need.
for group in "$@"; do
  case "$group" in
    # `make format` and `make lint`: the tree is formatted with clang-format 14
    lint) packages+=(clang-format-14) ;;
    # `make fuzz`: libFuzzer needs clang; libstdc++ 12 hides std::expected from clang 16 (it asks
    # for a newer concepts level than clang 16 announces), so that build uses clang's own libc++
    fuzz) packages+=(clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev) ;;
    *)
      echo "setup: unknown group $group" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  # nodesource's nodejs ships npm itself; do not fight it with Debian's npm.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

fonts=node_modules/@fontsource-variable/saira/files
if [ ! -f "$fonts/saira-latin-wdth-italic.woff2" ] || [ ! -f "$fonts/saira-latin-ext-wdth-italic.woff2" ]; then
  echo "setup: installing the font package"
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
