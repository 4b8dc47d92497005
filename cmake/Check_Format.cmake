# Fails when a C++ file of the tree is not as .clang-format writes it.
#
#   cmake -DSOURCE_DIR=<repo> -DCLANG_FORMAT=<clang-format> -P cmake/Check_Format.cmake
#
# Fix with: clang-format -i <the files named>
if(NOT SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "SOURCE_DIR and CLANG_FORMAT must be set")
endif()
set(files "")
foreach(folder src tools tests python bench fuzz examples packaging)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND files ${found})
endforeach()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" lines "${err}")
  set(names "")
  foreach(l IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "" l "${l}")
    list(APPEND names "${l}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  string(REPLACE ";" "\n  " names "${names}")
  message(FATAL_ERROR "not formatted as .clang-format says (clang-format -i):\n  ${names}")
endif()
message(STATUS "every C++ file is formatted")
