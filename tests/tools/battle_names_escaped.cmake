# Units' names of a save through the headless battle's --load: the game's save test names the
# squad "Zoé Bałka", "Ada" + 0xC2 0x9B + "31m" (the 8-bit opener of a terminal's escape sequence)
# and "Bo" + 0x9B + "31m" (the byte alone, no UTF-8). The battle plays to its round cap, printing
# the survivors, and writes its event file: the letters stand as they are, the C1 control and the
# broken byte as "\xNN", and no output holds a 0x9B byte (both names used to be printed raw).
# -DGAME_TESTS=<game test binary> -DBATTLE=<tool> -DWORK=<folder>
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
fresh_folder(${WORK}/saves)
execute_process(COMMAND ${CMAKE_COMMAND} -E env VANGUARD_NAMED_SAVES=${WORK}/saves ${GAME_TESTS}
                        --gtest_filter=GameSaveTest.NamesOfBytesFrom128UpLoad
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0" OR NOT EXISTS ${WORK}/saves/arrp/named.sav)
  message(FATAL_ERROR "the game's test wrote no named save (${rc}):\n${out}${err}")
endif()

# Four rounds: the scripted squad walks in the third, so the event file names its soldiers.
execute_process(COMMAND ${BATTLE} --mode arrp --seed 1 --load ${WORK}/saves/arrp/named.sav --max-rounds 4
                        --events ${WORK}/events.txt
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_FILE ${WORK}/out.txt ERROR_FILE ${WORK}/err.txt)
file(READ ${WORK}/out.txt out)
file(READ ${WORK}/err.txt err)
if(NOT rc STREQUAL "0" OR NOT out MATCHES "seed 1: cap in round 5")
  message(FATAL_ERROR "the loaded battle did not play to its cap (${rc}):\n${out}${err}")
endif()

# has_byte(<file> <hex byte> <out>): whether the file holds the byte (its hex text has two
# digits a byte, so only a match at an even place is the byte).
function(has_byte file byte result)
  file(READ ${file} hex HEX)
  set(${result} FALSE PARENT_SCOPE)
  set(from 0)
  while(TRUE)
    string(SUBSTRING "${hex}" ${from} -1 rest)
    string(FIND "${rest}" "${byte}" at)
    if(at LESS 0)
      return()
    endif()
    math(EXPR place "${from} + ${at}")
    math(EXPR odd "${place} % 2")
    if(odd EQUAL 0)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    math(EXPR from "${place} + 1")
  endwhile()
endfunction()

set(failed "")
foreach(file out.txt err.txt events.txt)
  has_byte(${WORK}/${file} 9b raw)
  if(raw)
    string(APPEND failed "\n  ${file} holds the byte 0x9B")
  endif()
endforeach()
file(READ ${WORK}/out.txt out_hex HEX)
# "Zoé Bałka" as UTF-8.
if(NOT out_hex MATCHES "5a6fc3a9204261c5826b61")
  string(APPEND failed "\n  the survivors do not show \"Zoé Bałka\" as it is")
endif()
foreach(escaped "Ada\\xC2\\x9B31m#" "Bo\\x9B31m#")
  string(FIND "${out}" "${escaped}" at)
  if(at LESS 0)
    string(APPEND failed "\n  the survivors do not show ${escaped}")
  endif()
endforeach()
file(READ ${WORK}/events.txt events)
if(NOT events MATCHES "(Ada\\\\xC2\\\\x9B|Bo\\\\x9B)31m#")
  string(APPEND failed "\n  the event file names no soldier escaped")
endif()
if(failed)
  message(FATAL_ERROR "names printed raw by battle --load:${failed}\n${out}")
endif()
