# F8 of the headless battle to a name that is no regular file, or in a folder that does not exist:
# the save is refused with its reason and the tool ends with code 1; the FIFO stays a FIFO and no
# folder, temporary file or anything else is left behind. (The FIFO used to be replaced by the
# save, and the missing folders were made.)
# -DBATTLE=<tool> -DWORK=<folder>
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
set(scratch ${WORK}/scratch)
fresh_folder(${WORK})
file(MAKE_DIRECTORY ${scratch})
execute_process(COMMAND mkfifo ${scratch}/fifo RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mkfifo ${scratch}/fifo failed")
endif()

# Rows: name | the file --save names | the reason standard error must show.
set(rows
  "a FIFO|${scratch}/fifo|\"${scratch}/fifo\" could not be written: it is a FIFO, not a regular file"
  "a missing folder|${scratch}/no/such/dir/x|\"${scratch}/no/such/dir/x\" could not be written: the folder \"${scratch}/no/such/dir\" does not exist")
foreach(row IN LISTS rows)
  read_row("${row}" name target reason)
  execute_process(COMMAND ${BATTLE} --seed 3 --cheat --save ${target} WORKING_DIRECTORY ${WORK} TIMEOUT 600
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "1")
    message(FATAL_ERROR "${name}: battle --save ${target} ended with ${rc}, not 1:\n${out}${err}")
  endif()
  string(FIND "${err}" "battle: the battle was not saved: Save failed, ${reason}" found)
  if(found LESS 0)
    message(FATAL_ERROR "${name}: standard error does not say \"${reason}\":\n${err}")
  endif()
  message(STATUS "${name}: refused")
endforeach()

execute_process(COMMAND test -p ${scratch}/fifo RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${scratch}/fifo is no longer a FIFO")
endif()
file(GLOB left RELATIVE ${scratch} ${scratch}/*)
if(NOT left STREQUAL "fifo")
  message(FATAL_ERROR "the refused saves left \"${left}\" in ${scratch}, not the FIFO alone")
endif()
file(REMOVE_RECURSE ${WORK})
