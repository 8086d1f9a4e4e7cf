# A copy of the staged content whose Motion Scanner has the colour "{7" (an ERROR entry of the
# items file, which the loader passes over): a battle that logs it is at fault, alone or in a
# sweep, whether it ends at its round cap or in a victory, unless --allow-error expects it; the
# entries that refuse damaged saves, asked for by --corrupt-saves, are no fault. Rows: arguments
# ("," between them), what standard output must match, the exit code.
# -DBATTLE=<tool> -DSTAGE=<staged content> -DWORK=<folder>
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
staged_copy(${STAGE} ${WORK} objects)
file(READ ${STAGE}/data/objects/items.xt items)
string(REGEX REPLACE "(\n\"Motion Scanner\" +- +GE [?] +)[a-z]+[0-9]* " "\\1{7 " spoiled "${items}")
if(spoiled STREQUAL items)
  message(FATAL_ERROR "no Motion Scanner line with a colour to spoil in ${STAGE}/data/objects/items.xt")
endif()
file(WRITE ${WORK}/data/objects/items.xt "${spoiled}")
set(entry "Error in line [0-9]+: Incorrect RGB format found: [{]7 in column 4 [|] data/objects/items.xt")
# The single battle used to end at its cap or in its victory with code 0, saying nothing of the entry.
set(rows
  "--seed,1,--max-rounds,1|seed 1: cap in round 2 |1"
  "--seed,1,--cheat|seed 1: victory in round |1"
  "--seed,1,--max-rounds,1,--allow-error,Incorrect RGB format|seed 1: cap in round 2 |0"
  "--seed,3,--cheat,--corrupt-saves,20,--allow-error,Incorrect RGB format|damaged saves: 20 tried.*seed 3: victory in round |0"
  "--sweep,1-1,--max-rounds,1|sandbox seed 1: cap round 2, .* 1 with unexpected ERROR|1")
set(failed "")
foreach(row IN LISTS rows)
  read_row("${row}" args outcome code)
  string(REPLACE "," ";" args "${args}")
  string(REPLACE ";" " " shown "${args}")
  execute_process(COMMAND ${BATTLE} --root ${WORK} ${args} WORKING_DIRECTORY ${WORK} TIMEOUT 300
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # A fault names the entry: a single battle on standard error, in the sweep's words; a sweep in its seed's line.
  set(named TRUE)
  if(code EQUAL 1)
    if(args MATCHES "--sweep")
      string(REGEX MATCH "1 ERROR \\(1 unexpected\\) [|] ERROR: ${entry}" named "${out}")
    else()
      string(REGEX MATCH "(^|\n)battle: 1 ERROR \\(1 unexpected\\), the first unexpected: ERROR: ${entry}\n" named "${err}")
    endif()
  endif()
  if(NOT rc STREQUAL "${code}" OR NOT out MATCHES "${outcome}" OR NOT named)
    string(APPEND failed "\n  battle ${shown}: exit ${rc}, not ${code} with \"${outcome}\" and the entry named:\n${out}${err}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "a battle with an unexpected ERROR entry not failed, or an expected one failed:${failed}")
endif()
message(STATUS "an unexpected ERROR entry fails the battle at its cap and in its victory, alone and in a sweep")
file(REMOVE_RECURSE ${WORK})
