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
