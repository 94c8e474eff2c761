#!/usr/bin/env bash
# Builds the static libraries that the Windows build links, for x86_64-w64-mingw32, from Debian's
# source packages at the same upstream versions as the Linux build's packages, and prints the
# folder that holds them (the prefix) as the last and only line on stdout; progress goes to stderr.
#
#   scripts/windows-deps.sh      then configure with cmake/mingw-w64.cmake and that prefix
#
# The prefix lives in the cache outside the clone, under a key hashed from the scripts, the CMake
# files they use or install, each source package's Debian version and the cross toolchain's
# package versions, so a second call builds nothing and returns at once, while a Debian revision
# (a security update) or a new compiler builds the libraries anew. The build runs in a temporary
# folder beside it and is moved into place only when complete; a lock keeps two calls from
# building at the same time.
#
#   scripts/windows-deps.sh --key    prints the key of a version list given on stdin
#
# Prefix layout: include/ (imgui/ and stb/ as on Debian), lib/*.a, share/licenses/<library>/,
# share/licenses/versions.txt (the version of each library and of the toolchain) and
# qv-windows-deps.cmake, which defines the imported targets the project links.
set -euo pipefail

# The libraries' Debian source packages at the upstream versions of the Linux packages on
# Debian 12 (name, source package, upstream version). zlib is Debian's own mingw build
# (libz-mingw-w64-dev); ICU contributes only its common library with the stub data.
libraries=(
  "brotli brotli 1.0.9"
  "freetype freetype 2.12.1"
  "glfw glfw3 3.3.8"
  "curl curl 7.88.1"
  "libarchive libarchive 3.6.2"
  "imgui imgui 1.86"
  "googletest googletest 1.12.1"
  "httplib cpp-httplib 0.11.4"
  "json nlohmann-json3 3.11.2"
  "stb libstb 0.0~git20220908.8b5f1f3"
  "icu icu 72.1"
)
# The cross toolchain, whose compiler builds the libraries and whose runtime is linked in with them.
toolchain_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev)

root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64.cmake
targets_file=$root/cmake/qv-windows-deps.cmake
cache=${QV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quarnvale-launcher}

# The prefix's key: the scripts and CMake files that shape the build, and the version list read
# from stdin (every source package's Debian version and every toolchain package's version), so a
# new Debian revision or a new compiler gives a new prefix.
prefix_key() {
  { cat "$0" "$root/scripts/debian-source.sh" "$toolchain" "$root/cmake/mingw-w64-static.cmake" \
    "$targets_file" && cat; } | sha256sum | cut -c1-12
}

# `windows-deps.sh --key` prints the key of the version list on stdin and builds nothing.
if [ "${1:-}" = "--key" ]; then
  prefix_key
  exit 0
fi

# --- sources ---------------------------------------------------------------------------------
# Each library's source at the newest Debian revision the mirror serves, fetched once into the
# source cache; a call that finds them all there fetches nothing.
resolve=$(mktemp -d)
trap 'rm -rf "$resolve"' EXIT
declare -A src
fetch() { # NAME PACKAGE UPSTREAM: the unpacked source folder, into $resolve/NAME
  "$root/scripts/debian-source.sh" "$2" "$3" >"$resolve/$1" || {
    echo "windows-deps: cannot fetch $2 $3" >&2
    return 1
  }
}
# The first fetch may add the deb-src entry and update apt's lists; the others then run at once.
read -r name package upstream <<<"${libraries[0]}"
fetch "$name" "$package" "$upstream"
pids=()
for entry in "${libraries[@]:1}"; do
  read -r name package upstream <<<"$entry"
  fetch "$name" "$package" "$upstream" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || exit 1; done

# One line per library and toolchain package: what it is, its Debian package and version.
versions=$resolve/versions
for entry in "${libraries[@]}"; do
  read -r name package upstream <<<"$entry"
  src[$name]=$(tail -n 1 "$resolve/$name")
  printf '%-12s %-28s %s\n' "$name" "$package" "${src[$name]##*/$package-}" >>"$versions"
done
for package in "${toolchain_packages[@]}"; do
  version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null) || {
    echo "windows-deps: $package is missing (scripts/setup.sh installs it)" >&2
    exit 1
  }
  case $package in
    libz-*) name=zlib ;;
    *) name=toolchain ;;
  esac
  printf '%-12s %-28s %s\n' "$name" "$package" "$version" >>"$versions"
done

key=$(prefix_key <"$versions")
prefix=$cache/windows-$key

if [ -d "$prefix" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/windows-$key.lock"
if ! flock -n 9; then
  echo "windows-deps: waiting for another build of the same libraries" >&2
  flock 9
fi
if [ -d "$prefix" ]; then
  echo "$prefix"
  exit 0
fi
# Left over by a build that was killed; the lock says none is running now.
rm -rf "$cache/.windows-$key".*

triple=x86_64-w64-mingw32
export CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-ar RANLIB=$triple-ranlib
for tool in "$CC" "$CXX" "$AR" cmake ninja make flock; do
  command -v "$tool" >/dev/null || {
    echo "windows-deps: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  }
done
mingw_zlib=/usr/$triple/lib/libz.a
[ -f "$mingw_zlib" ] || {
  echo "windows-deps: $mingw_zlib is missing (package libz-mingw-w64-dev)" >&2
  exit 1
}
jobs=$(nproc)
started=$(date +%s)

work=$(mktemp -d "$cache/.windows-$key.XXXXXX")
trap 'rm -rf "$work" "$resolve"' EXIT
stage=$work/prefix
logs=$work/logs
mkdir -p "$stage/include" "$stage/lib" "$stage/share/licenses" "$logs" "$work/build"

# --- helpers ---------------------------------------------------------------------------------
licence() { # NAME FILE...: the library's licence texts, kept beside what is linked
  mkdir -p "$stage/share/licenses/$1"
  local name=$1
  shift
  cp "$@" "$stage/share/licenses/$name/"
}

cmake_configure() { # NAME SOURCE [ARGS...]: configure for the cross build against the stage
  local name=$1 source=$2
  shift 2
  cmake -S "$source" -B "$work/build/$name" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQV_WINDOWS_PREFIX="$stage" \
    -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@"
}

cmake_build_install() { # NAME SOURCE [ARGS...]
  cmake_configure "$@"
  cmake --build "$work/build/$1" -j "$jobs"
  cmake --install "$work/build/$1"
}

# --- libraries -------------------------------------------------------------------------------
build_zlib() {
  cp "$mingw_zlib" "$stage/lib/"
  cp "/usr/$triple/include/zlib.h" "/usr/$triple/include/zconf.h" "$stage/include/"
  licence zlib /usr/share/doc/libz-mingw-w64-dev/copyright
}

build_brotli() {
  # Its CMake build always makes shared and static libraries; only the static decoder is used.
  cmake_configure brotli "${src[brotli]}" -DBROTLI_DISABLE_TESTS=ON
  cmake --build "$work/build/brotli" -j "$jobs" --target brotlicommon-static brotlidec-static
  cp "$work/build/brotli"/libbrotli{common,dec}-static.a "$stage/lib/"
  cp -r "${src[brotli]}/c/include/brotli" "$stage/include/"
  licence brotli "${src[brotli]}/LICENSE"
}

build_freetype() {
  # Reads WOFF2 through brotli; brotli's .pc files do not serve a static mingw link, so the
  # libraries are named outright.
  cmake_build_install freetype "${src[freetype]}" \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_BROTLI=ON \
    -DBROTLIDEC_INCLUDE_DIRS="$stage/include" \
    -DBROTLIDEC_LIBRARIES="$stage/lib/libbrotlidec-static.a;$stage/lib/libbrotlicommon-static.a"
  licence freetype "${src[freetype]}"/LICENSE.TXT "${src[freetype]}"/docs/FTL.TXT
}

build_glfw() {
  cmake_build_install glfw "${src[glfw]}" \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
  licence glfw "${src[glfw]}/LICENSE.md"
}

build_curl() {
  # Schannel for TLS and zlib; every other optional dependency off.
  cmake_build_install curl "${src[curl]}" \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF \
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF \
    -DENABLE_ARES=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_Perl=ON
  licence curl "${src[curl]}/COPYING"
}

build_libarchive() {
  # zlib only. Without POSIX_REGEX_LIB=NONE configure looks for a regex library and stops. Whether
  # zlib wants ZLIB_WINAPI is a check that runs a program, which a cross build cannot (CMake
  # crashes on it): Debian's mingw zlib is built without it.
  cmake_configure libarchive "${src[libarchive]}" -DPOSIX_REGEX_LIB=NONE \
    -DZLIB_WINAPI=OFF "-DZLIB_WINAPI_WITH_LIB:INTERNAL=$stage/lib/libz.a" \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF \
    -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_ZLIB=ON -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DENABLE_XATTR=OFF -DENABLE_ACL=OFF \
    -DENABLE_ICONV=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF
  cmake --build "$work/build/libarchive" -j "$jobs" --target archive_static
  cp "$work/build/libarchive/libarchive/libarchive_static.a" "$stage/lib/libarchive.a"
  cp "${src[libarchive]}"/libarchive/archive{,_entry}.h "$stage/include/"
  licence libarchive "${src[libarchive]}/COPYING"
}

build_stb() {
  # Debian's own Makefile: the headers under include/stb and one library holding every
  # implementation (stb_image's among them), as libstb-dev has on Linux.
  local build=$work/build/stb
  cp -r "${src[stb]}" "$build"
  make -C "$build" -j "$jobs" CC="$CC" AR="$AR" MULTIARCH= PREFIX="$stage" LIBDIR=lib \
    CFLAGS="-O2 -fwrapv" libstb.a stb.pc
  make -C "$build" CC="$CC" AR="$AR" MULTIARCH= PREFIX="$stage" LIBDIR=lib \
    install-static install-header
  licence stb "${src[stb]}/LICENSE"
}

build_imgui() {
  # The core and the GLFW and OpenGL 3 backends, with stb's rect packer and TrueType reader taken
  # from libstb as Debian's Makefile does; headers under include/imgui as in libimgui-dev.
  local build=$work/build/imgui source=${src[imgui]}
  mkdir -p "$build"
  local -a sources=(imgui.cpp imgui_demo.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
    backends/imgui_impl_glfw.cpp backends/imgui_impl_opengl3.cpp)
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
    obj="$0/$(basename "{}" .cpp).o"
    "$CXX" -O2 -I"$1" -I"$2/include" -I"$3/include" \
      -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION \
      "-DIMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>" \
      -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION \
      "-DIMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>" \
      -c "$1/{}" -o "$obj"' "$build" "$source" "$stage" "${src[glfw]}"
  "$AR" rcs "$stage/lib/libimgui.a" "$build"/*.o
  mkdir -p "$stage/include/imgui/backends"
  cp "$source"/*.h "$stage/include/imgui/"
  cp "$source"/backends/imgui_impl_{glfw,opengl3,opengl3_loader}.h \
    "$stage/include/imgui/backends/"
  licence imgui "$source/LICENSE.txt"
}

build_googletest() {
  # Windows' own threading primitives, as in any Windows build of GoogleTest.
  cmake_build_install googletest "${src[googletest]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=ON
  licence googletest "${src[googletest]}/LICENSE"
}

build_httplib() {
  # The source package's single header holds the whole library (Debian's -dev header only the
  # declarations of its compiled library).
  cp "${src[httplib]}/httplib.h" "$stage/include/"
  licence cpp-httplib "${src[httplib]}/LICENSE"
}

build_json() {
  cmake_build_install json "${src[json]}" -DJSON_BuildTests=OFF -DJSON_Install=ON
  licence nlohmann-json "${src[json]}/LICENSE.MIT"
}

build_icu() {
  # A cross build of ICU wants a native build's config/icucross.mk; configuring natively and
  # making only those two files is enough for the common library.
  local native=$work/build/icu-native cross=$work/build/icu source=${src[icu]}/source
  mkdir -p "$native" "$cross/lib" "$cross/bin"
  (cd "$native" && CC=gcc CXX=g++ "$source/configure" --disable-tests --disable-samples \
    --disable-extras --disable-tools --disable-icuio --disable-layoutex >/dev/null &&
    make config/icucross.mk config/icucross.inc)
  (cd "$cross" && "$source/runConfigureICU" MinGW --host=$triple --with-cross-build="$native" \
    --enable-static --disable-shared --disable-tests --disable-samples --disable-extras \
    --disable-tools --disable-icuio --disable-layoutex >/dev/null)
  make -C "$cross/stubdata" -j "$jobs"
  make -C "$cross/common" -j "$jobs"
  cp "$cross"/lib/libsicuuc.a "$stage/lib/"
  cp "$cross"/stubdata/libsicudt.a "$stage/lib/" 2>/dev/null || cp "$cross"/lib/libsicudt.a "$stage/lib/"
  mkdir -p "$stage/include/unicode"
  cp "$source"/common/unicode/*.h "$stage/include/unicode/"
  licence icu "${src[icu]}/LICENSE"
}

# --- running the builds ----------------------------------------------------------------------
# Each build runs in a process group of its own, so that stopping it stops its compilers too.
set -m
declare -A running
start() { # NAME: runs build_NAME in the background, its output in a log
  (
    set -euo pipefail
    local t0
    t0=$(date +%s)
    "build_$1" >"$logs/$1.log" 2>&1
    echo "windows-deps: $1 built in $(($(date +%s) - t0)) s" >&2
  ) &
  running[$1]=$!
}
finish() { # NAME...: waits for the builds named; a failed one stops everything with its log
  local name
  for name in "$@"; do
    if ! wait "${running[$name]}"; then
      echo "windows-deps: building $name failed; the end of its log:" >&2
      tail -n 40 "$logs/$name.log" >&2
      exit 1
    fi
  done
}
# Stop the builds still running when one fails or the script is interrupted.
stop_builds() {
  local pid
  for pid in "${running[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work" "$resolve"
}
trap stop_builds EXIT
trap 'exit 1' INT TERM HUP

echo "windows-deps: building the Windows libraries into $prefix ($jobs jobs)" >&2
build_zlib
build_httplib
start icu
start curl
start libarchive
start brotli
start glfw
start googletest
start json
start stb
finish stb
start imgui
finish brotli
start freetype
finish icu curl libarchive glfw googletest json imgui freetype

# --- finishing the prefix --------------------------------------------------------------------
# Only static libraries are linked; drop programs, DLLs, import libraries and manuals. The
# libraries come to CMake through qv-windows-deps.cmake: the .pc files would name this temporary
# folder and miss the static link's private dependencies, so they go, and so does any CMake
# package that names the folder (FreeType's); the others find their files from where they lie.
rm -rf "$stage/bin" "$stage/share/man" "$stage/share/doc" "$stage/lib/pkgconfig" \
  "$stage/share/pkgconfig"
find "$stage/lib" -name '*.dll.a' -delete
while IFS= read -r file; do
  rm -rf "$(dirname "$file")"
done < <(grep -rlI --include='*.cmake' -F "$stage" "$stage" || true)
cp "$targets_file" "$stage/qv-windows-deps.cmake"
# The version of everything linked in, kept with the licences that travel with the program.
{
  echo "# What the Windows build's libraries were built from: Debian's source packages at these"
  echo "# versions, compiled with the cross toolchain below, whose runtime is linked in as well."
  echo "# GoogleTest is linked into the test programs only."
  cat "$versions"
} >"$stage/share/licenses/versions.txt"

mv "$stage" "$prefix"
echo "windows-deps: done in $(($(date +%s) - started)) s, $(du -sh "$prefix" | cut -f1)" >&2
echo "$prefix"
