# The replaced-section table of the game's save test, through the headless battle's --load: the
# game test writes each mode's save with one section replaced (emptied, from later in the same
# battle, from another mode) and the same save unedited; here each replaced one is loaded at the
# first player turn of a battle of its mode and must be refused as damaged (exit 1, the game's
# reason), and the unedited one must load and play on to the battle's end, whatever its outcome.
# -DGAME_TESTS=<game test binary> -DBATTLE=<tool> -DWORK=<folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/saves)
execute_process(COMMAND ${CMAKE_COMMAND} -E env VANGUARD_SWAPPED_SAVES=${WORK}/saves
                        ${GAME_TESTS} --gtest_filter=Modes/SectionSwapTest.*
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "the game's section swap test failed (${rc}):\n${out}${err}")
endif()

set(modes sandbox arrp area51 exodus cataclysm mod_lighthouse)
set(failed "")
set(refused 0)
foreach(mode IN LISTS modes)
  if(mode STREQUAL "mod_lighthouse")
    set(args --mod lighthouse)
  else()
    set(args --mode ${mode})
  endif()
  file(GLOB saves ${WORK}/saves/${mode}/*.sav)
  list(LENGTH saves count)
  if(count LESS 5)
    string(APPEND failed "\n  ${mode}: only ${count} saves written")
  endif()
  foreach(save IN LISTS saves)
    get_filename_component(row ${save} NAME_WE)
    file(MAKE_DIRECTORY ${WORK}/run)
    execute_process(COMMAND ${BATTLE} ${args} --seed 1 --load ${save} WORKING_DIRECTORY ${WORK}/run
                    TIMEOUT 600 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(row STREQUAL "unedited")
      # One battle's exit code tells its outcome (a defeat is 1); what counts is that it played.
      if(NOT rc MATCHES "^[01]$" OR NOT out MATCHES "seed 1: (victory|defeat|cap) in round" OR err MATCHES "refused")
        string(APPEND failed "\n  ${mode} unedited: exit ${rc}, ${out}${err}")
      endif()
    elseif(NOT rc STREQUAL "1" OR NOT err MATCHES "the save was refused: .*Load failed, ")
      string(APPEND failed "\n  ${mode} ${row}: exit ${rc}, ${out}${err}")
    else()
      math(EXPR refused "${refused} + 1")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "loads through battle --load not as they should be:${failed}")
endif()
message(STATUS "${refused} replaced sections refused through battle --load, every unedited save played on")
