# A battle stopped at its round cap, alone and in a sweep: both name the outcome `cap` and end with
# code 0, a round cap being no fault. Rows: mode, seed, rounds.
# -DBATTLE=<tool> -DWORK=<folder>
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
fresh_folder(${WORK})
# The single battle used to print "seed 2: stuck in round 3" and end with code 1, where the sweep
# said `cap` and the README calls a round cap no fault.
set(rows "exodus|2|2")
set(failed "")
foreach(row IN LISTS rows)
  read_row("${row}" mode seed rounds)
  math(EXPR past "${rounds} + 1")
  execute_process(COMMAND ${BATTLE} --mode ${mode} --seed ${seed} --max-rounds ${rounds}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "\nseed ${seed}: cap in round ${past} \\(" OR out MATCHES "stuck")
    string(APPEND failed "\n  ${mode} seed ${seed}: exit ${rc}: ${out}${err}")
  endif()
  execute_process(COMMAND ${BATTLE} --mode ${mode} --sweep ${seed}-${seed} --max-rounds ${rounds}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "${mode} seed ${seed}: cap round ${past}, " OR NOT out MATCHES " 1 round caps,")
    string(APPEND failed "\n  ${mode} sweep ${seed}-${seed}: exit ${rc}: ${out}${err}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "a battle at its round cap not named `cap` or not ending with code 0:${failed}")
endif()
message(STATUS "every battle at its round cap named `cap`, code 0, alone and in a sweep")
file(REMOVE_RECURSE ${WORK})
