# Runs mapgen and checks what it gives.
# -DMAPGEN=<tool> "-DARGS=<arguments>" -DOUT=<file for standard output>
# [-DGOLDEN=<file>: standard output must equal it; with -DUPDATE=1 it is rewritten]
# [-DCODE=<exit code expected, default 0>] [-DERROR=<regex standard error must match>]
include(${CMAKE_CURRENT_LIST_DIR}/../support/golden_compare.cmake)
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${MAPGEN} ${args} OUTPUT_FILE ${OUT} ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT DEFINED CODE)
  set(CODE 0)
endif()
if(NOT rc EQUAL CODE)
  message(FATAL_ERROR "mapgen ${ARGS} ended with ${rc}, not ${CODE}: ${err}")
endif()
if(DEFINED ERROR AND NOT err MATCHES "${ERROR}")
  message(FATAL_ERROR "mapgen ${ARGS} wrote \"${err}\", which does not match \"${ERROR}\"")
endif()
if(DEFINED GOLDEN)
  if(UPDATE)
    file(COPY_FILE ${OUT} ${GOLDEN})
  endif()
  golden_check(${OUT} ${GOLDEN} "mapgen ${ARGS} gives another map than ${GOLDEN}: see ${OUT}")
endif()
