# Runs the battle of one seed twice, in two processes, and compares the event logs.
# Each run must end in a victory, read from the battle's line.
# -DBATTLE=<tool> -DSEED=<n> -DWORK=<folder> [-DEXTRA=<option>] [-DCHEAT=1: the game's cheats on] [-DGOLDEN=<file>: the log must also
# equal it; with -DUPDATE=1 it is rewritten] [-DMODE=<game mode>] [-DANY_OUTCOME=1: a defeat or a
# battle at its round cap counts too, as long as the battle ran to its end] [-DROUNDS=<n>: at most n rounds]
include(${CMAKE_CURRENT_LIST_DIR}/../support/golden_compare.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
fresh_folder(${WORK})
battle_args(args)
foreach(run 1 2)
  execute_process(COMMAND ${BATTLE} ${args} ${EXTRA} --events ${WORK}/events${run}.txt
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "run ${run}: ${out}${err}")
  # A battle that stalled to its round cap also ends with code 0: the line says which.
  set(outcomes victory)
  if(ANY_OUTCOME)
    list(APPEND outcomes defeat cap)
  endif()
  require_battle_outcome("run ${run}" ${SEED} "${rc}" "${out}" ${outcomes})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/events1.txt ${WORK}/events2.txt RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the two runs of seed ${SEED} wrote different event logs: ${WORK}/events1.txt, events2.txt")
endif()
file(STRINGS ${WORK}/events1.txt lines)
list(LENGTH lines count)
message(STATUS "seed ${SEED}: the same ${count} events twice")
if(DEFINED GOLDEN)
  if(UPDATE)
    configure_file(${WORK}/events1.txt ${GOLDEN} COPYONLY)
  endif()
  golden_check(${WORK}/events1.txt ${GOLDEN} "the event log of seed ${SEED} differs from ${GOLDEN}: see ${WORK}/events1.txt")
endif()
