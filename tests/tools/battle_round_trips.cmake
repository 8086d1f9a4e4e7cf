# --save-every-turn with either squad: each player turn begins with a round trip (the battle
# saved, cleared, loaded and saved again, the two saves alike), and the battle's line counts them,
# one a player turn. Rows: mode, seed, squad, rounds at most (the outcome does not matter).
# -DBATTLE=<tool> -DWORK=<folder>
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
fresh_folder(${WORK})
# The AI squad's turns used to skip the round trip: its battles "saved every turn" saved nothing.
set(rows "arrp|1|ai|3" "sandbox|5|script|100")
set(failed "")
foreach(row IN LISTS rows)
  read_row("${row}" mode seed squad rounds)
  execute_process(COMMAND ${BATTLE} --mode ${mode} --seed ${seed} --squad ${squad} --max-rounds ${rounds}
                          --save-every-turn
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT out MATCHES "seed ${seed}: [a-z]+ in round [0-9]+ \\(([0-9]+) player turns, ([0-9]+) round trips\\)")
    string(APPEND failed "\n  ${mode} seed ${seed}, squad ${squad}: no count of round trips (exit ${rc}): ${out}${err}")
    continue()
  endif()
  set(turns ${CMAKE_MATCH_1})
  set(trips ${CMAKE_MATCH_2})
  if(NOT trips EQUAL turns OR turns LESS 2 OR NOT (rc EQUAL 0 OR rc EQUAL 1) OR err MATCHES "round trip")
    string(APPEND failed "\n  ${mode} seed ${seed}, squad ${squad}: ${trips} round trips in ${turns} player turns (exit ${rc}): ${out}${err}")
  else()
    message(STATUS "${mode} seed ${seed}, squad ${squad}: ${trips} round trips in ${turns} player turns")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "player turns without their round trip:${failed}")
endif()
file(REMOVE_RECURSE ${WORK})
