# Imported targets for the static Windows libraries that scripts/windows-deps.sh builds; the
# script installs this file at the top of its prefix. Include it from a cross build configured
# with cmake/mingw-w64.cmake in place of the Linux build's package checks: the targets carry the
# same names as there, with the defines and the Windows system libraries each one needs.
include_guard(GLOBAL)

get_filename_component(_qv_prefix "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(_qv_lib "${_qv_prefix}/lib")
set(_qv_include "${_qv_prefix}/include")

# NAME LIBRARY [INCLUDE dir...] [DEFINES def...] [LINK lib-or-target...]
function(_qv_static_target name library)
  cmake_parse_arguments(arg "" "" "INCLUDE;DEFINES;LINK" ${ARGN})
  if(TARGET ${name})
    return()
  endif()
  if(NOT EXISTS "${_qv_lib}/${library}")
    message(FATAL_ERROR "${_qv_lib}/${library} is missing: rebuild with scripts/windows-deps.sh")
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION "${_qv_lib}/${library}"
    INTERFACE_INCLUDE_DIRECTORIES "${_qv_include};${arg_INCLUDE}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}"
    INTERFACE_LINK_LIBRARIES "${arg_LINK}")
endfunction()

# NAME [INCLUDE dir...] [LINK lib-or-target...]
function(_qv_header_target name)
  cmake_parse_arguments(arg "" "" "INCLUDE;LINK" ${ARGN})
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_qv_include};${arg_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${arg_LINK}")
endfunction()

_qv_static_target(ZLIB::ZLIB libz.a)
_qv_static_target(qv_windows_brotlicommon libbrotlicommon-static.a)
_qv_static_target(qv_windows_brotlidec libbrotlidec-static.a LINK qv_windows_brotlicommon)
_qv_static_target(PkgConfig::FREETYPE libfreetype.a
  INCLUDE "${_qv_include}/freetype2"
  LINK ZLIB::ZLIB qv_windows_brotlidec)
_qv_static_target(CURL::libcurl libcurl.a
  DEFINES CURL_STATICLIB
  LINK ZLIB::ZLIB ws2_32 winmm crypt32 bcrypt advapi32)
_qv_static_target(PkgConfig::LIBARCHIVE libarchive.a
  DEFINES LIBARCHIVE_STATIC
  LINK ZLIB::ZLIB advapi32)
_qv_static_target(PkgConfig::GLFW libglfw3.a LINK gdi32 user32 shell32)
_qv_static_target(qv_windows_stb libstb.a INCLUDE "${_qv_include}/stb")
_qv_static_target(PkgConfig::IMGUI libimgui.a
  INCLUDE "${_qv_include}/imgui"
  LINK qv_windows_stb PkgConfig::GLFW opengl32 imm32 user32)
_qv_static_target(ICU::uc libsicuuc.a
  DEFINES U_STATIC_IMPLEMENTATION
  LINK qv_windows_icudata advapi32)
_qv_static_target(qv_windows_icudata libsicudt.a)
_qv_header_target(PkgConfig::HTTPLIB LINK ws2_32)

# GoogleTest and nlohmann-json install relocatable CMake packages of their own.
find_package(GTest 1.12 CONFIG REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
