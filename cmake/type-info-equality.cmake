# GCC 12 in C++23 mode declares std::type_info::operator== inline (it became constexpr), so an
# object where a call is not inlined (any -O0 build) carries its own copy of the function in a
# COMDAT section. The static libstdc++ defines the same function out of line in tinfo.o, which
# every C++ program pulls in, and a PE link refuses the pair as a multiple definition (GCC bug
# 110572; GCC 13.3 makes the operator always inline instead).
#
# The fix touches that one symbol only: a copy of this compiler's tinfo.o in which
# std::type_info::operator== is weak goes into every C++ program's link ahead of the library. It defines
# everything the library's tinfo.o does, so that member is never pulled in; a program's own copy
# of the operator wins where there is one, the weak one serves otherwise. Any other duplicate
# definition still fails the link.
#
# Include after project(); it applies to the targets defined afterwards.
set(_qv_symbol _ZNKSt9type_infoeqERKS_)
set(_qv_dir "${PROJECT_BINARY_DIR}/type-info-equality")
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libstdc++.a
                OUTPUT_VARIABLE _qv_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${_qv_libstdcxx}" OR NOT EXISTS "${_qv_libstdcxx}")
  message(FATAL_ERROR "The compiler names no static libstdc++ (${_qv_libstdcxx})")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_qv_libstdcxx}")
file(MAKE_DIRECTORY "${_qv_dir}")
execute_process(COMMAND "${CMAKE_AR}" x "${_qv_libstdcxx}" tinfo.o WORKING_DIRECTORY "${_qv_dir}"
                RESULT_VARIABLE _qv_extracted)
execute_process(COMMAND "${CMAKE_NM}" tinfo.o WORKING_DIRECTORY "${_qv_dir}"
                OUTPUT_VARIABLE _qv_symbols)
if(NOT _qv_extracted EQUAL 0)
  message(FATAL_ERROR "tinfo.o could not be taken from ${_qv_libstdcxx}")
elseif(NOT _qv_symbols MATCHES " T ${_qv_symbol}\n")
  # A libstdc++ that does not define the operator out of line has nothing to collide with.
  message(STATUS "std::type_info::operator== is not in ${_qv_libstdcxx}: nothing to weaken")
else()
  execute_process(
    COMMAND "${CMAKE_OBJCOPY}" --weaken-symbol=${_qv_symbol} tinfo.o tinfo-weak.o.new
    WORKING_DIRECTORY "${_qv_dir}" RESULT_VARIABLE _qv_weakened)
  if(NOT _qv_weakened EQUAL 0)
    message(FATAL_ERROR "objcopy could not weaken ${_qv_symbol} in tinfo.o")
  endif()
  # Replaced only when it changed, so a new configure run relinks nothing.
  file(COPY_FILE "${_qv_dir}/tinfo-weak.o.new" "${_qv_dir}/tinfo-weak.o" ONLY_IF_DIFFERENT)
  # Programs only: a DLL without an export list exports every symbol, and ld cannot export a weak
  # one. The project's only DLL is a test's, which calls no such operator.
  add_link_options("$<$<AND:$<LINK_LANGUAGE:CXX>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:${_qv_dir}/tinfo-weak.o>")
endif()
