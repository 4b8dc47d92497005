# Installs the Development component into STAGE and compiles every installed
# header alone, with only STAGE/include on the include path.
#
#   cmake -DBUILD_DIR=<build> -DSTAGE=<dir> -DCXX=<compiler> -P cmake/Check_Headers.cmake
foreach(v BUILD_DIR STAGE CXX)
  if(NOT ${v})
    message(FATAL_ERROR "${v} not set")
  endif()
endforeach()
# A folder of this run's own: the suite may run several times at once.
execute_process(COMMAND mktemp -d ${STAGE}-XXXXXX OUTPUT_VARIABLE STAGE OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a scratch folder beside ${STAGE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE} --component Development
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing the headers failed (${rc})")
endif()
file(GLOB headers RELATIVE ${STAGE}/include ${STAGE}/include/zevra/*.h)
list(LENGTH headers n)
if(n LESS 3)
  message(FATAL_ERROR "only ${n} headers installed under ${STAGE}/include/zevra")
endif()
set(faults "")
foreach(h IN LISTS headers)
  string(MAKE_C_IDENTIFIER ${h} id)
  set(tu ${STAGE}/${id}.cpp)
  file(WRITE ${tu} "#include <${h}>\n#include <${h}>\n")
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I${STAGE}/include ${tu}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(APPEND faults "<${h}>:\n${out}${err}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${STAGE})
if(faults)
  message(FATAL_ERROR "Installed headers that do not compile alone:\n${faults}")
endif()
message(STATUS "${n} installed headers compile alone: ${headers}")
