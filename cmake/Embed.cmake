# Turns text files into a generated C++ source that registers them as embedded resources.
# Resource name: "<assembly>." + the path below the base folder with "/" replaced by ".".
function(morvane_embed out_var assembly base_dir)
  set(out_file ${CMAKE_CURRENT_BINARY_DIR}/embedded_resources.cpp)
  set(inputs ${ARGN})
  add_custom_command(
    OUTPUT ${out_file}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_file} -DASSEMBLY=${assembly} -DBASE=${base_dir}
            "-DINPUTS=${inputs}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedWrite.cmake
    DEPENDS ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedWrite.cmake
    VERBATIM)
  set(${out_var} ${out_file} PARENT_SCOPE)
endfunction()
