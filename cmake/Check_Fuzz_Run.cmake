# Runs one fuzz target a few hundred times over its seeds with TMPDIR set to
# an empty folder; fails when the run fails or leaves anything in the folder
# (the target removes its scratch folder at exit).
# A folder of this run's own: the suite may run several times at once.
execute_process(COMMAND mktemp -d ${SCRATCH}-XXXXXX OUTPUT_VARIABLE SCRATCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a scratch folder beside ${SCRATCH}")
endif()
file(MAKE_DIRECTORY ${SCRATCH}/tmp ${SCRATCH}/corpus)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${SCRATCH}/corpus)
set(ENV{TMPDIR} ${SCRATCH}/tmp)
execute_process(COMMAND ${TARGET} -runs=300 -artifact_prefix=${SCRATCH}/ ${SCRATCH}/corpus
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${rc}):\n${out}")
endif()
string(REGEX MATCH "scratch folder ([^ ]+) \\(removed at exit\\)" named "${out}")
if(NOT named OR NOT CMAKE_MATCH_1 MATCHES "^${SCRATCH}/tmp/zevra_fuzz_")
  message(FATAL_ERROR "${TARGET} did not work in a scratch folder under TMPDIR:\n${out}")
endif()
file(GLOB left ${SCRATCH}/tmp/*)
if(left)
  message(FATAL_ERROR "${TARGET} left its scratch folder behind: ${left}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "${TARGET}: 300 runs, no scratch folder left")
