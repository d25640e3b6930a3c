# GCC 12 reports -Wrestrict false positives deep inside libstdc++'s std::string when it inlines
# operator+(const char*, std::string&&) into insert/_M_replace at -O2 and above (GCC bugs 105329
# and 105651): the warning points into char_traits.h, at no fault of this code. It is turned off
# only for the files where it fires, and only for GCC; every other warning stays on there.
function(morvane_silence_string_restrict_warning)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  endif()
endfunction()
