# The mission record of one seed against the golden page, the version text normalised.
# -DBATTLE=<tool> -DWORK=<folder> -DGOLDEN=<file>; with -DUPDATE=1 the golden page is rewritten.
# [-DSEED=<n>: the seed, 1 unless given]
# [-DMODE=<game mode>] [-DCHEAT=1: the game's cheats on] [-DOUTCOME=<outcome>: how the battle
# ends, read from its line; victory unless given] [-DREQUIRE=<text>: the page must hold it]
include(${CMAKE_CURRENT_LIST_DIR}/../support/golden_compare.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
fresh_folder(${WORK})
if(NOT SEED)
  set(SEED 1)
endif()
battle_args(args)
execute_process(COMMAND ${BATTLE} ${args} --record WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT OUTCOME)
  set(OUTCOME victory)
endif()
message(STATUS "${out}${err}")
# A battle that stalled to its round cap also ends with code 0 and writes a record: the line says which.
require_battle_outcome("the battle" ${SEED} "${rc}" "${out}" ${OUTCOME})
if(NOT out MATCHES "(^|\n)record: ")
  message(FATAL_ERROR "seed ${SEED} wrote no record")
endif()
file(READ ${WORK}/records/mission0001.htm page)
string(REGEX REPLACE "Quarrow v[^ ]* \\(alpha\\)" "Quarrow vVERSION (alpha)" page "${page}")
if(REQUIRE AND NOT page MATCHES "${REQUIRE}")
  message(FATAL_ERROR "the record lacks \"${REQUIRE}\": see ${WORK}/records/mission0001.htm")
endif()
if(UPDATE)
  file(WRITE ${GOLDEN} "${page}")
endif()
file(WRITE ${WORK}/normalised.htm "${page}")
golden_check(${WORK}/normalised.htm ${GOLDEN} "the record differs from ${GOLDEN}: see ${WORK}/normalised.htm")
