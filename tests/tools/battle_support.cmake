# What the tests of the battle tool (and of the map generator beside it) share: a clean work
# folder, a copy of the staged content with one folder of its own, the arguments of one battle,
# the fields of a table's row, and the outcome of a single battle read from its line.
cmake_policy(VERSION 3.25)

# fresh_folder(<folder>): the folder, emptied or made.
function(fresh_folder folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
endfunction()

# staged_copy(<staged content> <copy> <folder>): a copy of the staged content whose <folder> of
# data/ (maps, objects, ...) holds copies of the staged files, to be spoiled; core/ and the other
# folders of data/ link to the staged ones. The copy is emptied first.
function(staged_copy stage copy folder)
  file(REMOVE_RECURSE ${copy})
  file(MAKE_DIRECTORY ${copy}/data/${folder})
  file(CREATE_LINK ${stage}/core ${copy}/core SYMBOLIC)
  file(GLOB data_folders RELATIVE ${stage}/data ${stage}/data/*)
  foreach(name IN LISTS data_folders)
    if(NOT name STREQUAL folder)
      file(CREATE_LINK ${stage}/data/${name} ${copy}/data/${name} SYMBOLIC)
    endif()
  endforeach()
  file(GLOB files ${stage}/data/${folder}/*)
  file(COPY ${files} DESTINATION ${copy}/data/${folder})
endfunction()

# battle_args(<out>): the arguments of one battle from the caller's SEED (1 unless set), MODE,
# CHEAT (the game's cheats) and ROUNDS (the round cap).
function(battle_args out)
  set(seed 1)
  if(SEED)
    set(seed ${SEED})
  endif()
  set(args --seed ${seed})
  if(MODE)
    list(APPEND args --mode ${MODE})
  endif()
  if(CHEAT)
    list(APPEND args --cheat)
  endif()
  if(ROUNDS)
    list(APPEND args --max-rounds ${ROUNDS})
  endif()
  set(${out} ${args} PARENT_SCOPE)
endfunction()

# read_row(<row> <name>...): the fields of a table's row, "|" between them, into the variables
# named, in order; a row with fewer fields than names ends the script naming it.
function(read_row row)
  string(REPLACE "|" ";" fields "${row}")
  list(LENGTH fields count)
  list(LENGTH ARGN wanted)
  if(count LESS wanted)
    message(FATAL_ERROR "the row \"${row}\" has ${count} fields, not ${wanted}: ${ARGN}")
  endif()
  set(at 0)
  foreach(name IN LISTS ARGN)
    list(GET fields ${at} value)
    set(${name} "${value}" PARENT_SCOPE)
    math(EXPR at "${at} + 1")
  endforeach()
endfunction()

# The outcome of a single battle as the tests of whole battles read it: the battle's line
# "seed N: OUTCOME in round ..." and the exit code that goes with it (0 at a victory or at the
# round cap, 1 at a defeat; a fault ends with 1 whatever the line says). The exit code alone cannot
# tell a victory from a battle that stalled to its round cap.

# require_battle_outcome(<what> <seed> <exit code> <output> <outcome>...): ends the script with
# <what>'s failure unless the battle ended in one of the outcomes named, with its exit code.
function(require_battle_outcome what seed rc out)
  set(outcome "")
  if(out MATCHES "(^|\n)seed ${seed}: ([a-z]+) in round ")
    set(outcome ${CMAKE_MATCH_2})
  endif()
  set(code 0)
  if(outcome STREQUAL "defeat")
    set(code 1)
  endif()
  list(FIND ARGN "${outcome}" wanted_at)
  if(wanted_at EQUAL -1 OR NOT rc STREQUAL "${code}")
    list(JOIN ARGN " or " wanted)
    message(FATAL_ERROR "${what} of seed ${seed} ended with ${rc} and the outcome \"${outcome}\", not ${wanted} "
                        "with code ${code}")
  endif()
endfunction()
