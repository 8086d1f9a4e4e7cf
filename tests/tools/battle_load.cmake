# F8 and F9 through the headless battle: a battle saved at its first player turn is loaded at the
# first turn of a battle of another seed, which then plays the saved battle to its end (its first
# order is the saved battle's, not its own seed's: the save holds no state of the dice, so what
# follows a shot may part ways); loads the game refuses end the tool with code 1 and the game's
# own reason; no run writes into the content.
# -DBATTLE=<tool> -DSAVED_SEED=<n> -DSEED=<another n> -DWORK=<folder> -DSTAGE=<staged content>
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
fresh_folder(${WORK})
set(save ${WORK}/sandbox.sav)

function(run_battle name expected_rc seed)
  execute_process(COMMAND ${BATTLE} --seed ${seed} --cheat ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${expected_rc}")
    message(FATAL_ERROR "${name}: battle ${ARGN} ended with ${rc}, not ${expected_rc}:\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# The first order of the event log after the marker line (from its start with no marker).
function(first_order file marker result)
  file(STRINGS ${file} lines)
  if(marker)
    list(FIND lines "${marker}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${file} has no line \"${marker}\"")
    endif()
    math(EXPR at "${at} + 1")
    list(SUBLIST lines ${at} -1 lines)
  endif()
  foreach(line IN LISTS lines)
    if(line MATCHES "^ORDER ")
      set(${result} "${line}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${file} holds no order after \"${marker}\"")
endfunction()

# Ending a game writes the help history into the working folder: the content's must stay as it was.
set(history ${STAGE}/helphistory.bin)
file(TIMESTAMP ${history} history_before "%s")

run_battle("saving" 0 ${SAVED_SEED} --save ${save} --events ${WORK}/saved.txt)
if(NOT EXISTS ${save})
  message(FATAL_ERROR "the battle wrote no save at ${save}")
endif()
run_battle("the other seed alone" 0 ${SEED} --events ${WORK}/own.txt)
run_battle("loading" 0 ${SEED} --load ${save} --events ${WORK}/loaded.txt)
if(NOT out MATCHES "seed ${SEED}: victory")
  message(FATAL_ERROR "the loaded battle did not play to its victory:\n${out}${err}")
endif()
first_order(${WORK}/saved.txt "ORDER save" saved_order)
first_order(${WORK}/own.txt "" own_order)
first_order(${WORK}/loaded.txt "ORDER load" loaded_order)
if(saved_order STREQUAL own_order)
  message(FATAL_ERROR "seeds ${SAVED_SEED} and ${SEED} begin alike (${own_order}): pick seeds that tell them apart")
endif()
if(NOT loaded_order STREQUAL saved_order)
  message(FATAL_ERROR "after the load the battle gave \"${loaded_order}\", not the saved battle's \"${saved_order}\"")
endif()

# Refused loads. Rows: name, the arguments ("," between them), the refusal standard error shows.
# A damaged compressed save is refused for its compression, the gzip reader's words: it was
# refused for whatever section the data it had dropped ended in.
file(WRITE ${WORK}/text.sav "not a save\n")
file(SIZE ${save} packed)
math(EXPR half "${packed} / 2")
math(EXPR checksum "${packed} - 8")
execute_process(COMMAND head -c ${half} ${save} OUTPUT_FILE ${WORK}/half.sav RESULT_VARIABLE cut)
file(COPY_FILE ${save} ${WORK}/checksum.sav)
# The trailer's checksum, zeroed (the save's own is not zero: it loaded).
execute_process(COMMAND dd if=/dev/zero of=${WORK}/checksum.sav bs=1 seek=${checksum} count=4 conv=notrunc
                RESULT_VARIABLE zeroed ERROR_QUIET)
if(NOT cut EQUAL 0 OR NOT zeroed EQUAL 0)
  message(FATAL_ERROR "the damaged copies of ${save} could not be made")
endif()
set(refused
  "another mode|--mode,arrp,--load,${save}|the save is of another game: SANDBOX on \"data\", not ARRP 2011 MODE on \"data\""
  "a missing file|--load,${WORK}/missing.sav|\"${WORK}/missing.sav\" cannot be opened"
  "a folder|--load,${WORK}|\"${WORK}\" is not a file"
  "bytes of no save|--load,${WORK}/text.sav|Load failed, the compressed save is damaged: not a gzip file"
  "cut at half|--load,${WORK}/half.sav|Load failed, the compressed save is damaged: gzip data cut short"
  "checksum changed|--load,${WORK}/checksum.sav|Load failed, the compressed save is damaged: corrupt gzip data (incorrect data check)")
foreach(row IN LISTS refused)
  read_row("${row}" name args reason)
  string(REPLACE "," ";" args "${args}")
  run_battle("${name}" 1 ${SEED} ${args})
  string(FIND "${err}" "battle: the save was refused: " refusal)
  string(FIND "${err}" "${reason}" named)
  if(refusal LESS 0 OR named LESS 0)
    message(FATAL_ERROR "${name}: the refusal does not say \"${reason}\":\n${out}${err}")
  endif()
endforeach()
file(TIMESTAMP ${history} history_after "%s")
if(NOT history_after STREQUAL history_before)
  message(FATAL_ERROR "a run wrote ${history}")
endif()
file(REMOVE_RECURSE ${WORK})
