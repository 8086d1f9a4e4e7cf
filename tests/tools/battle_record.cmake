# The mission record of seed 1 against the golden page, the version text normalised.
# -DBATTLE=<tool> -DWORK=<folder> -DGOLDEN=<file>; with -DUPDATE=1 the golden page is rewritten.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BATTLE} --seed 1 --cheat --record WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "seed 1 ended with ${rc}: ${out}${err}")
endif()
file(READ ${WORK}/records/mission0001.htm page)
string(REGEX REPLACE "Quarrow v[^ ]* \\(alpha\\)" "Quarrow vVERSION (alpha)" page "${page}")
if(UPDATE)
  file(WRITE ${GOLDEN} "${page}")
endif()
file(READ ${GOLDEN} golden)
if(NOT page STREQUAL golden)
  file(WRITE ${WORK}/normalised.htm "${page}")
  message(FATAL_ERROR "the record differs from ${GOLDEN}: see ${WORK}/normalised.htm")
endif()
