# Numbers no map can hold in the Cataclysm area file and spawning script: each case spoils one
# value of a copy of the staged content. `datacheck --strict` must end with the file and line of
# the value, and a sweep of Cataclysm maps with exit code 1 and the same entry (never a sanitizer
# report, an allocation failure or a hang).
# -DDATACHECK=<tool> -DMAPGEN=<tool> -DSTAGE=<staged content> -DWORK=<scratch folder>

cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${STAGE}/core ${STAGE}/data ${STAGE}/required.txt DESTINATION ${WORK})
set(maps ${WORK}/data/maps)
file(READ ${maps}/cataclysm_areas.xt areas)
file(READ ${maps}/cataclysm_spawning.xt script)

# spoiled(<name> <file> <text> <replacement> <entry regex>)
function(spoiled name file text replacement entry)
  if(file STREQUAL "cataclysm_areas.xt")
    set(content "${areas}")
  else()
    set(content "${script}")
  endif()
  string(FIND "${content}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${name}: \"${text}\" not found in ${file}")
  endif()
  string(REPLACE "${text}" "${replacement}" spoilt "${content}")
  file(WRITE ${maps}/${file} "${spoilt}")
  execute_process(COMMAND ${DATACHECK} --strict --root ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "data/maps/${file}${entry}")
    message(FATAL_ERROR "${name}: datacheck exit ${rc}, expected \"${entry}\" in: ${err}")
  endif()
  # The game stops at the value: a FATAL entry after it would follow from it (the areas after a
  # faulty line were never read, and the spawning script named the landing zone as unknown).
  string(REGEX MATCHALL "FATAL ERROR" fatal "${err}")
  list(LENGTH fatal fatalCount)
  if(NOT fatalCount EQUAL 1)
    message(FATAL_ERROR "${name}: datacheck told ${fatalCount} FATAL entries, expected only the value's: ${err}")
  endif()
  # So does the printed log: each run that stops there logs the value's entry and nothing after it.
  # It used to list the spawning script's FATAL entry after a faulty line of the area file.
  string(REGEX REPLACE "\nF=[^\n]*data/maps/${file}${entry}[^\n]*" "" others "${out}")
  string(REGEX MATCH "\nF=[^\n]*" other "${others}")
  if(other)
    message(FATAL_ERROR "${name}: datacheck's log holds a FATAL entry that follows from the value's:${other}")
  endif()
  execute_process(COMMAND ${MAPGEN} --root ${WORK} --mode cataclysm --sweep 1-20 RESULT_VARIABLE rc
                  OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^mapgen: seed 1: [^\n]*data/maps/${file}${entry}" OR err MATCHES "Sanitizer")
    message(FATAL_ERROR "${name}: mapgen exit ${rc}, expected \"${entry}\" in: ${err}")
  endif()
  file(WRITE ${maps}/${file} "${content}")
  message(STATUS "${name}: refused by both")
endfunction()

set(areaLine "House 1X1 1 10 - 12 - 0 NONE NONE 0 - - ROAD 0 3 1 0 0 0 0")
spoiled("least count" cataclysm_areas.xt "${areaLine}" "House 1X1 2000000000 10 - 12 - 0 NONE NONE 0 - - ROAD 0 3 1 0 0 0 0"
  " line 14: field 2 \\(least count\\) outside 0 to 36: \"2000000000\"")
spoiled("most count" cataclysm_areas.xt "${areaLine}" "House 1X1 1 -2147483648 - 12 - 0 NONE NONE 0 - - ROAD 0 3 1 0 0 0 0"
  " line 14: field 3 \\(most count\\) outside 0 to 36: \"-2147483648\"")
spoiled("force phase" cataclysm_areas.xt "LandingZone 1X1 1 1 - 10" "LandingZone 1X1 1 1 2147483647 10"
  " line 18: field 4 \\(force phase\\) outside 0 to 36: \"2147483647\"")
spoiled("weight" cataclysm_areas.xt "${areaLine}" "House 1X1 1 10 - 2147483647 - 0 NONE NONE 0 - - ROAD 0 3 1 0 0 0 0"
  " line 14: the weights \\(field 5\\) sum past 2147483520, more than a draw takes: \"2147483647\"")
spoiled("spawn weight" cataclysm_areas.xt "${areaLine}" "House 1X1 1 10 - 12 - 0 NONE NONE 0 - - ROAD 0 2000000000 1 0 0 0 0"
  " line 14: field 15 \\(spawn weight\\) outside -59652320 to 59652320: \"2000000000\"")
spoiled("no number" cataclysm_areas.xt "${areaLine}" "House 1X1 1 10 - 12 - 0 NONE NONE 0 - - ROAD 0 3 1 0 x 0 0"
  " line 14: field 18 is not a number: \"x\"")
spoiled("entity count" cataclysm_spawning.xt "[SPAWN_ENTITIES]3 [REMOVE]1" "[SPAWN_ENTITIES]-2147483648 [REMOVE]1"
  " contains a count outside -14400 to 14400 in line 29: \"\\[SPAWN_ENTITIES\\]-2147483648\"")
spoiled("item count" cataclysm_spawning.xt "[SPAWN_ITEMS]2 [OVERLAP]0" "[SPAWN_ITEMS]2000000000 [OVERLAP]0"
  " contains a count outside -14400 to 14400 in line 36: \"\\[SPAWN_ITEMS\\]2000000000\"")
spoiled("map cube" cataclysm_spawning.xt "(0,0,0)-(59,59,0) [FACING]RAND [RANDOMIZE_NAME]1\n[ENTITY_ADD]"
  "(0,0,0)-(2147483647,59,0) [FACING]RAND [RANDOMIZE_NAME]1\n[ENTITY_ADD]"
  " contains a coordinate outside -1048576 to 1048576 in line 61: \"\\(2147483647,59,0\\)\"")
spoiled("goal" cataclysm_spawning.xt "[GOAL](5,5,0)" "[GOAL](5,5,-2147483648)"
  " contains a coordinate outside -1048576 to 1048576 in line 58: \"\\(5,5,-2147483648\\)\"")
spoiled("no count" cataclysm_spawning.xt "[SPAWN_ENTITIES]2\n" "[SPAWN_ENTITIES]two\n"
  " contains undecipherable script command in line 54: \"\\[SPAWN_ENTITIES\\]two\"")
file(REMOVE_RECURSE ${WORK})
