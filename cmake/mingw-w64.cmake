# Cross build for 64-bit Windows with mingw-w64's GCC (posix threads, so std::thread and
# std::mutex work), linked statically against the libraries that scripts/windows-deps.sh builds.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DQV_WINDOWS_PREFIX="$(scripts/windows-deps.sh)"
#
# The prefix may also come from the environment variable QV_WINDOWS_PREFIX.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)

if(NOT QV_WINDOWS_PREFIX AND DEFINED ENV{QV_WINDOWS_PREFIX})
  set(QV_WINDOWS_PREFIX "$ENV{QV_WINDOWS_PREFIX}")
endif()
if(NOT QV_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set QV_WINDOWS_PREFIX to the folder that scripts/windows-deps.sh prints.")
endif()
set(QV_WINDOWS_PREFIX "${QV_WINDOWS_PREFIX}" CACHE PATH
    "The Windows libraries built by scripts/windows-deps.sh")
# try_compile projects read this file again without the cache; hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV_WINDOWS_PREFIX)

# Libraries, headers and CMake packages come only from the prefix and the mingw-w64 sysroot, never
# from the host's /usr; programs (code generators, windres) come from the host.
set(CMAKE_FIND_ROOT_PATH "${QV_WINDOWS_PREFIX}" /usr/${QV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not hand the host's Linux libraries to the cross build; the prefix has no .pc
# files (its libraries come through qv-windows-deps.cmake), so every pkg-config check fails loudly.
set(ENV{PKG_CONFIG_LIBDIR} "${QV_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# The platform files prefer import libraries (libz.dll.a) over static ones, which would make the
# program need DLLs beside it; the rules override runs after them and allows static ones only.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static.cmake")

# One self-contained executable: the C and C++ runtimes and winpthread linked in. A duplicate
# definition fails the link; the one known duplicate of this compiler (GCC bug 110572,
# std::type_info::operator== in C++23) is taken care of by cmake/type-info-equality.cmake.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
