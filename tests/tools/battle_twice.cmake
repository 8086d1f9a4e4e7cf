# Runs the battle of one seed twice, in two processes, and compares the event logs.
# -DBATTLE=<tool> -DSEED=<n> -DWORK=<folder> [-DEXTRA=<option>]
# [-DMODE=<game mode>] [-DANY_OUTCOME=1: a defeat or a stuck battle counts too, as long as the
# battle ran to its end]
file(REMOVE_RECURSE ${WORK})
if(MODE)
  set(mode_args --mode ${MODE})
endif()
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  execute_process(COMMAND ${BATTLE} --seed ${SEED} ${mode_args} ${EXTRA} --events ${WORK}/events${run}.txt
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "run ${run}: ${out}${err}")
  if(ANY_OUTCOME AND rc EQUAL 1 AND out MATCHES "seed ${SEED}: ")
    set(rc 0)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} of seed ${SEED} ended with ${rc}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/events1.txt ${WORK}/events2.txt RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the two runs of seed ${SEED} wrote different event logs: ${WORK}/events1.txt, events2.txt")
endif()
file(STRINGS ${WORK}/events1.txt lines)
list(LENGTH lines count)
message(STATUS "seed ${SEED}: the same ${count} events twice")
