# Read after CMake's Windows-GNU platform rules (through CMAKE_USER_MAKE_RULES_OVERRIDE, set by
# mingw-w64.cmake): find static libraries only, so nothing links against a DLL's import library.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
