# qv_embed(<target> <symbol> <file>): compiles <file> into <target> as qv::assets::data::<symbol>.
function(qv_embed target symbol file)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P "${PROJECT_SOURCE_DIR}/cmake/bin2cpp.cmake"
    DEPENDS "${file}" "${PROJECT_SOURCE_DIR}/cmake/bin2cpp.cmake"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
