# A table of edited saves from the game's save test, through the headless battle's --load: the
# game test writes each mode's edited saves, and the same save unedited, into the folder the
# environment variable SAVES_ENV names; here each edited one is loaded at the first player turn of
# a battle of its mode and must be refused as damaged (exit 1, the game's reason), and the unedited
# one must load and play on (to the battle's end, or for ROUNDS rounds when given), whatever its
# outcome. No run may leave a sanitizer's report (a sanitizer build stops at the first one, or
# prints it and goes on).
# -DGAME_TESTS=<game test binary> -DTABLE=<the test's gtest filter> -DSAVES_ENV=<variable>
# -DMIN_SAVES=<saves each mode must have written> -DBATTLE=<tool> -DWORK=<folder> [-DROUNDS=<n>]
# [-DMODES=<the modes the table is written for, comma-separated, when not every one>]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/saves)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${SAVES_ENV}=${WORK}/saves ${GAME_TESTS} --gtest_filter=${TABLE}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "the game's test ${TABLE} failed (${rc}):\n${out}${err}")
endif()

set(modes sandbox arrp area51 exodus cataclysm mod_lighthouse)
if(MODES)
  string(REPLACE "," ";" modes "${MODES}")
endif()
set(failed "")
set(refused 0)
# The unedited battle's last line: its outcome, or with ROUNDS the round past the last one played.
set(rounds "")
set(played "seed 1: (victory|defeat|cap) in round")
if(ROUNDS)
  set(rounds --max-rounds ${ROUNDS})
  math(EXPR past "${ROUNDS} + 1")
  set(played "seed 1: ((victory|defeat) in round|cap in round ${past} )")
endif()
foreach(mode IN LISTS modes)
  if(mode STREQUAL "mod_lighthouse")
    set(args --mod lighthouse)
  else()
    set(args --mode ${mode})
  endif()
  file(GLOB saves ${WORK}/saves/${mode}/*.sav)
  list(LENGTH saves count)
  if(count LESS ${MIN_SAVES})
    string(APPEND failed "\n  ${mode}: only ${count} saves written")
  endif()
  foreach(save IN LISTS saves)
    get_filename_component(row ${save} NAME_WE)
    file(MAKE_DIRECTORY ${WORK}/run)
    if(row STREQUAL "unedited")
      set(extra ${rounds})
    else()
      set(extra "")
    endif()
    execute_process(COMMAND ${BATTLE} ${args} --seed 1 --load ${save} ${extra} WORKING_DIRECTORY ${WORK}/run
                    TIMEOUT 600 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(err MATCHES "runtime error|Sanitizer")
      string(APPEND failed "\n  ${mode} ${row}: a sanitizer's report:\n${err}")
    elseif(row STREQUAL "unedited")
      # One battle's exit code tells its outcome (a defeat is 1); what counts is that it played.
      if(NOT rc MATCHES "^[01]$" OR NOT out MATCHES "${played}" OR err MATCHES "refused")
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
message(STATUS "${refused} edited saves refused through battle --load, every unedited save played on")
