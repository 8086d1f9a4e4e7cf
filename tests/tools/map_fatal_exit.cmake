# A copy of the staged content whose sandbox map has a prop key no prop has (at the end of its first
# row, so props already stand when the builder meets it): the tool must end with code 1, the FATAL
# entry naming the map on standard error and nothing after it (under the sanitizers: no report of
# the objects freed at the end).
# -DTOOL=<binary> "-DARGS=<arguments after --root>" -DSTAGE=<staged content> -DWORK=<folder>
# -DERROR=<regex standard error must match>
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
staged_copy(${STAGE} ${WORK} maps)
file(STRINGS ${STAGE}/data/maps/sandbox.xt lines)
list(GET lines 3 row)
string(SUBSTRING "${row}" 0 79 keyed)
list(REMOVE_AT lines 3)
list(INSERT lines 3 "${keyed}?")
file(WRITE ${WORK}/data/maps/sandbox.xt "")
foreach(line IN LISTS lines)
  file(APPEND ${WORK}/data/maps/sandbox.xt "${line}\n")
endforeach()
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${TOOL} --root ${WORK} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                WORKING_DIRECTORY ${WORK})
if(NOT rc EQUAL 1 OR err MATCHES "Sanitizer|runtime error")
  message(FATAL_ERROR "${TOOL} ${ARGS} ended with ${rc}, not 1 alone:\n${out}${err}")
endif()
if(NOT err MATCHES "${ERROR}")
  message(FATAL_ERROR "${TOOL} ${ARGS} wrote \"${err}\", which does not match \"${ERROR}\"")
endif()
file(REMOVE_RECURSE ${WORK})
