# The layer check must see a fault: copies src/ and the layer order into a
# scratch folder, plants one include there, runs cmake/Check_Layers.cmake on
# the copy and fails unless that check fails naming the planted line.
#
#   cmake -DSOURCE_DIR=<repo> -DSCRATCH=<folder> -DFROM=<file under src/> -DPLANT=<include path> -P cmake/Check_Layers_Planted.cmake
foreach(v SOURCE_DIR SCRATCH FROM PLANT)
  if(NOT ${v})
    message(FATAL_ERROR "${v} not set")
  endif()
endforeach()
# A folder of this run's own: the suite may run several times at once.
execute_process(COMMAND mktemp -d ${SCRATCH}-XXXXXX OUTPUT_VARIABLE SCRATCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a scratch folder beside ${SCRATCH}")
endif()
file(MAKE_DIRECTORY ${SCRATCH}/docs)
file(COPY ${SOURCE_DIR}/src DESTINATION ${SCRATCH})
file(COPY ${SOURCE_DIR}/docs/ARCHITECTURE.md DESTINATION ${SCRATCH}/docs)
file(APPEND ${SCRATCH}/${FROM} "\n#include \"${PLANT}\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH} -P ${SOURCE_DIR}/cmake/Check_Layers.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${SCRATCH})
if(result EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with ${FROM} including ${PLANT}")
endif()
string(FIND "${err}" "${FROM}: #include \"${PLANT}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the layer check failed without naming the planted include:\n${err}")
endif()
message(STATUS "planted ${PLANT} in ${FROM}: refused")
