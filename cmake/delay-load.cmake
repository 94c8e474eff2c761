# System libraries that the Windows programs link but that Windows does not always take from its
# own folder. The loader resolves a program's import table before the program runs, searching the
# program's folder first for every library that is not one of the system's "known DLLs" (bcrypt
# and crypt32 are not), so a planted copy beside the program would be loaded. Delay-loading them
# moves that lookup to their first call, after main has limited the search to the system folder,
# which then also covers the libraries they load in turn. (The PE header's dependent-load flag
# would do it at load time, but this GNU ld cannot set it.)
#
#   qv_delay_load_libraries(DIR NAME...)
#
# makes a delay-import library libNAME.a in DIR for each NAME, from the exports that mingw-w64's
# import library of the same name lists. Put DIR on the link path ahead of the system's
# (link_directories(BEFORE DIR)) and every -lNAME links the delay-loaded form.
#
# This binutils' delay-load thunks keep the integer argument registers only, not the floating-point
# ones, so the first call of a function with floating-point arguments would get them clobbered:
# only libraries without such functions belong here (BCrypt and CryptoAPI have none).
function(qv_delay_load_libraries dir)
  file(MAKE_DIRECTORY "${dir}")
  foreach(name IN LISTS ARGN)
    unset(import_library)
    find_library(import_library NAMES ${name} NO_CACHE REQUIRED)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${import_library}")
    execute_process(COMMAND "${CMAKE_NM}" "${import_library}" OUTPUT_VARIABLE symbols
                    RESULT_VARIABLE listed)
    string(REGEX MATCHALL " I __imp_[A-Za-z0-9_]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE " I __imp_" "")
    list(REMOVE_DUPLICATES imports)
    if(NOT listed EQUAL 0 OR NOT imports)
      message(FATAL_ERROR "No exports found in ${import_library}")
    endif()
    list(JOIN imports "\n" exports)
    set(def "LIBRARY ${name}.dll\nEXPORTS\n${exports}\n")
    # Made again only when the exports change, so a new configure run relinks nothing.
    set(old_def "")
    if(EXISTS "${dir}/${name}.def")
      file(READ "${dir}/${name}.def" old_def)
    endif()
    if(old_def STREQUAL def AND EXISTS "${dir}/lib${name}.a")
      continue()
    endif()
    file(WRITE "${dir}/${name}.def" "${def}")
    execute_process(
      COMMAND "${CMAKE_DLLTOOL}" --input-def "${dir}/${name}.def" --dllname ${name}.dll
              --output-delaylib "${dir}/lib${name}.a"
      RESULT_VARIABLE made ERROR_VARIABLE why)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "dlltool could not make the delay-import library of ${name}: ${why}")
    endif()
  endforeach()
endfunction()
