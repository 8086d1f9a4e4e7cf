# The game's table of saved numbers that overflowed in play, through the headless battle's --load:
# the game test writes each mode's save with smoke of 2147483647 in two neighbouring cells, or a
# unit's maximum time units, wounds or morale at 2147483647, and the same save unedited; here
# each edited one is loaded at the first player turn of a battle of its mode and must be refused
# as damaged (exit 1, the number named), and the unedited one must load and play on. In the
# sanitizer build nothing may be reported on the way.
# -DGAME_TESTS=<game test binary> -DBATTLE=<tool> -DWORK=<folder> -DROUNDS=<rounds the unedited plays>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/saves)
execute_process(COMMAND ${CMAKE_COMMAND} -E env VANGUARD_OVERFLOW_SAVES=${WORK}/saves
                        ${GAME_TESTS} --gtest_filter=Modes/SavedNumberOverflowTest.*
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "the game's saved number test failed (${rc}):\n${out}${err}")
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
  if(NOT count EQUAL 5)
    string(APPEND failed "\n  ${mode}: ${count} saves written, not 5")
  endif()
  foreach(save IN LISTS saves)
    get_filename_component(row ${save} NAME_WE)
    file(MAKE_DIRECTORY ${WORK}/run)
    execute_process(COMMAND ${BATTLE} ${args} --seed 1 --max-rounds ${ROUNDS} --load ${save}
                    WORKING_DIRECTORY ${WORK}/run TIMEOUT 900 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(err MATCHES "runtime error|Sanitizer")
      string(APPEND failed "\n  ${mode} ${row}: a sanitizer report:\n${err}")
    elseif(row STREQUAL "unedited")
      # One battle's exit code tells its outcome (a defeat or the round cap, "stuck", is 1); what
      # counts is that it played.
      if(NOT rc MATCHES "^[01]$" OR NOT out MATCHES "seed 1: (victory|defeat|stuck) in round" OR err MATCHES "refused")
        string(APPEND failed "\n  ${mode} unedited: exit ${rc}, ${out}${err}")
      endif()
    elseif(NOT rc STREQUAL "1" OR NOT err MATCHES "the save was refused: .* 2147483647 not in ")
      string(APPEND failed "\n  ${mode} ${row}: exit ${rc}, ${out}${err}")
    else()
      math(EXPR refused "${refused} + 1")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "loads through battle --load not as they should be:${failed}")
endif()
message(STATUS "${refused} saves with numbers past play refused through battle --load, every unedited save played on")
