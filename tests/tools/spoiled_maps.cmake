# Spoiled copies of the map files of data/maps/, one fault each (deleted, empty, cut, a huge number,
# a non-number, binary bytes, a long row): `datacheck`, with and without --strict, refuses each with
# code 1 naming the file (and the line, where the file exists; without --strict it used to print the
# FATAL entry of a map build, the spawning script or the release file and end with code 0), and
# `mapgen --sweep 1-3` of a mode that reads the file ends with code 1 and the same FATAL entry, and
# nothing after it (under the sanitizers: no report).
# A file named with its folder (core/fonts/_config.xt, data-lighthouse/maps/...) lies there, a
# mod's file is checked with --mod; mode "-" marks a file the game reads at start, or a script line
# or an area no seed of the sweep may run or place: datacheck alone must refuse it.
# -DDATACHECK=<binary> -DMAPGEN=<binary> -DSTAGE=<staged content> -DWORK=<scratch folder>
# -DQUICK=ON (the sanitizer build, where each run is slow): only the deleted, empty and binary rows.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
string(ASCII 1 255 binary)
string(REPEAT "x" 200000 long)
# file | spoil | argument | mode | what standard error must name (a regex)
set(rows
  "_seed.xt|delete||sandbox|Unable to open data/maps/_seed\\.xt"
  "_seed.xt|setline|3:[MAP_SEED]99999999999999999999|arrp|data/maps/_seed\\.xt line 3: \\[MAP_SEED\\] needs a number"
  "_seed.xt|setline|3:[MAP_SEED]abc|exodus|data/maps/_seed\\.xt line 3: \\[MAP_SEED\\] needs a number"
  "_seed.xt|setline|3:[MAP_SEED]7${binary}|sandbox|data/maps/_seed\\.xt line 3: .*not \"7\\\\x01\\\\xFF\""
  "sandbox.xt|delete||sandbox|Unable to open data/maps/sandbox\\.xt"
  "sandbox.xt|empty||sandbox|data/maps/sandbox\\.xt ends before line 1"
  "sandbox.xt|cut|20|sandbox|data/maps/sandbox\\.xt ends before line 21"
  "sandbox.xt|append|5:x|sandbox|data/maps/sandbox\\.xt line 5: needs 80 characters, has 81"
  "sandbox.xt|key|5:0:E|sandbox|Read unknown map Cell key from area [^\n]*, floor 0: 'E' \\([^\n]*data/maps/sandbox\\.xt, line 5\\)"
  "sandbox.xt|key|7:41:~|sandbox|Read unknown map Prop key from area [^\n]*, floor 0: '~' \\([^\n]*data/maps/sandbox\\.xt, line 7\\)"
  "area51.xt|empty||area51|data/maps/area51\\.xt ends before line 1"
  "area51.xt|cut|30|area51|data/maps/area51\\.xt ends before line 31"
  "area51.xt|append|9:x|area51|data/maps/area51\\.xt line 9: needs [0-9]+ characters, has [0-9]+"
  "arrp.xt|empty||arrp|data/maps/arrp\\.xt ends before line 1"
  "arrp.xt|cut|30|arrp|data/maps/arrp\\.xt ends before line 31"
  "arrp.xt|key|17:271:E|arrp|Read unknown map Cell key from area [^\n]*, floor 1: 'E' \\([^\n]*data/maps/arrp\\.xt, line 17\\)"
  "arrp.xt|append|2:x|arrp|data/maps/arrp\\.xt line 2: needs 360 characters, has 361"
  "exodus.xt|delete||exodus|Unable to open data/maps/exodus\\.xt"
  "exodus.xt|cut|40|exodus|data/maps/exodus\\.xt ends before line 41"
  "cataclysm_areas.xt|field|abc|cataclysm|data/maps/cataclysm_areas\\.xt line [0-9]+: field 2 is not a number: \"abc\""
  "cataclysm_areas.xt|field|99999999999999999999|cataclysm|data/maps/cataclysm_areas\\.xt line [0-9]+: field 2 \\(least count\\) outside 0 to 36: \"99999999999999999999\""
  "cataclysm_areas.xt|field|1 ${binary}|cataclysm|data/maps/cataclysm_areas\\.xt line [0-9]+: incorrect cataclysm area data count, 22 fields .*\\\\x01\\\\xFF"
  "cataclysm_blueprints.xm|cut|20|cataclysm|data/maps/cataclysm_blueprints\\.xm ends before line 21: found fewer blueprint lines than expected \\(40 after the heading\\)"
  # A blueprint line holds at least 20 columns an area; what follows the last area's is not read.
  "cataclysm_blueprints.xm|chop|2:100|cataclysm|data/maps/cataclysm_blueprints\\.xm line 2: needs [0-9]+ characters, has 100"
  # An unknown key in an area that seed 1's layout does not place: the checker built seed 1 only
  # and passed it, and the game stopped with FATAL on the seeds that place it (the Cataclysm's
  # PoliceStation_NE on seed 2).
  "cataclysm_blueprints.xm|key|2:800:E|-|data/maps/cataclysm_blueprints\\.xm area 40 \\(PoliceStation_NE\\), level 0, row 0, column 0 \\(line 2, column 801\\): no cell type has the key 'E'"
  "arrp.xt|key|2:135:~|-|data/maps/arrp\\.xt area 4, level 0, row 0, column 0 \\(line 2, column 136\\): no prop has the key '~'"
  "data-lighthouse/maps/cataclysm_blueprints.xm|key|2:60:E|-|data-lighthouse/maps/cataclysm_blueprints\\.xm area 3 \\(ROAD_T_E\\), level 0, row 0, column 0 \\(line 2, column 61\\): no cell type has the key 'E'"
  "cataclysm_spawning.xt|empty||cataclysm|data/maps/cataclysm_spawning\\.xt holds no section"
  "cataclysm_scenario.xt|empty||cataclysm|data/maps/cataclysm_scenario\\.xt is missing required sections: \\[BRIEF\\], \\[SUCCESS_TRIGGER\\]"
  "cataclysm_scenario.xt|replace|[SUCCESS_TRIGGER]://|cataclysm|data/maps/cataclysm_scenario\\.xt is missing required sections: \\[SUCCESS_TRIGGER\\] "
  "cataclysm_scenario.xt|replace|[ROAD_CHANCE_2]70:[ROAD_CHANCE_2]abc|cataclysm|data/maps/cataclysm_scenario\\.xt syntax error in line [0-9]+: expected a number, not \"abc\""
  "cataclysm_scenario.xt|replace|[TIME]NIGHT:[TI${binary}ME]NIGHT|cataclysm|data/maps/cataclysm_scenario\\.xt contains unrecognized script command .*\\\\x01\\\\xFF"
  # Numbers past 32 bits used to read as 0: the second transport came at once.
  "cataclysm_scenario.xt|replace|[EVAC_B_TURN]16:[EVAC_B_TURN]99999999999|cataclysm|data/maps/cataclysm_scenario\\.xt syntax error in line [0-9]+: expected a number from -2147483648 to 2147483647, not \"99999999999\""
  "cataclysm_scenario.xt|replace|[MULTIPLIER]300:[MULTIPLIER]-99999999999|cataclysm|data/maps/cataclysm_scenario\\.xt syntax error in line [0-9]+: expected a number from -2147483648 to 2147483647, not \"-99999999999\""
  # The release file, read at start, used to pass whatever it held.
  "cataclysm_version.xt|empty||-|data/maps/cataclysm_version\\.xt does not contain required version info"
  "cataclysm_version.xt|setline|2:[QUARROW_RELEASE]R0.1|-|data/maps/cataclysm_version\\.xt: Unable to load mod created for Quarrow R0\\.1"
  "cataclysm_version.xt|setline|2:[QUARROW_${binary}RELEASE]R9.4|-|data/maps/cataclysm_version\\.xt contains unrecognized script command beginning line 2"
  "data-lighthouse/maps/cataclysm_version.xt|empty||-|data-lighthouse/maps/cataclysm_version\\.xt does not contain required version info"
  # The font list, read at start, used to pass whatever it held.
  "core/fonts/_config.xt|empty||-|FATAL ERROR: Unable to load any fonts"
  "core/fonts/_config.xt|chop|7:14|-|FATAL ERROR: Incorrect font config data count in line: \"\"9x15\" 9x15_0 \""
  "core/fonts/_config.xt|append|5:\n[SCALE]2|-|FATAL ERROR: Incorrect font config data count in line: \"\\[SCALE\\]2\""
  "core/fonts/_config.xt|setline|6:${long}|-|FATAL ERROR: Incorrect font config data count in line: \"xxxx"
  "core/fonts/_config.xt|replace|6x12_1 :6x12_1${binary} |-|FATAL ERROR: Unable to load default font set \\(6x12\\)"
  # A spawning-script line cut short under each kind of section, which only the seeds that run it
  # used to find (a "." stands for the cut token's "[", which would hold the list together).
  "cataclysm_spawning.xt|chop|26:62|-|data/maps/cataclysm_spawning\\.xt contains undecipherable script command in line 29: \".F\""
  "cataclysm_spawning.xt|chop|31:90|-|data/maps/cataclysm_spawning\\.xt contains undecipherable script command in line 31: \".FOLLO\""
  "cataclysm_spawning.xt|chop|18:72|-|data/maps/cataclysm_spawning\\.xt contains undecipherable script command in line 43: \".IT\""
  "cataclysm_spawning.xt|chop|52:68|-|data/maps/cataclysm_spawning\\.xt contains undecipherable script command in line 52: \".FAC\""
  "cataclysm_spawning.xt|chop|59:22|-|data/maps/cataclysm_spawning\\.xt contains undecipherable script command in line 59: \".CU\""
  "cataclysm_spawning.xt|chop|72:20|-|data/maps/cataclysm_spawning\\.xt contains undecipherable script command in line 72: \".CU\""
  "data-lighthouse/maps/cataclysm_spawning.xt|chop|18:49|-|data-lighthouse/maps/cataclysm_spawning\\.xt contains undecipherable script command in line 18: \".CU\""
)

# The map folders and the fonts are copies; the rest is linked.
function(make_copy)
  file(REMOVE_RECURSE ${WORK})
  foreach(folder audio interface messages)
    file(MAKE_DIRECTORY ${WORK}/core)
    file(CREATE_LINK ${STAGE}/core/${folder} ${WORK}/core/${folder} SYMBOLIC)
  endforeach()
  file(COPY ${STAGE}/core/fonts DESTINATION ${WORK}/core)
  file(CREATE_LINK ${STAGE}/kiln ${WORK}/kiln SYMBOLIC)
  file(COPY ${STAGE}/required.txt DESTINATION ${WORK})
  foreach(data data data-lighthouse)
    file(MAKE_DIRECTORY ${WORK}/${data}/maps)
    file(CREATE_LINK ${STAGE}/${data}/objects ${WORK}/${data}/objects SYMBOLIC)
    file(CREATE_LINK ${STAGE}/${data}/mechanics ${WORK}/${data}/mechanics SYMBOLIC)
    file(GLOB maps ${STAGE}/${data}/maps/*)
    file(COPY ${maps} DESTINATION ${WORK}/${data}/maps)
  endforeach()
endfunction()

# The offset where line `number` (from 1) of the text begins; the text's length past its end.
function(line_offset text number out)
  set(offset 0)
  string(LENGTH "${text}" length)
  math(EXPR before "${number} - 1")
  foreach(k RANGE 1 ${before})
    if(before EQUAL 0 OR offset GREATER_EQUAL length)
      break()
    endif()
    string(SUBSTRING "${text}" ${offset} -1 rest)
    string(FIND "${rest}" "\n" newline)
    if(newline EQUAL -1)
      set(offset ${length})
    else()
      math(EXPR offset "${offset} + ${newline} + 1")
    endif()
  endforeach()
  set(${out} ${offset} PARENT_SCOPE)
endfunction()

foreach(row IN LISTS rows)
  read_row("${row}" name spoil arg mode expected)
  if(QUICK AND NOT spoil MATCHES "^(delete|empty)$" AND NOT arg MATCHES "${binary}")
    continue()
  endif()
  make_copy()
  set(path ${WORK}/data/maps/${name})
  set(mod_args)
  if(name MATCHES "/")
    set(path ${WORK}/${name})
    if(name MATCHES "^data-([^/]+)/")
      set(mod_args --mod ${CMAKE_MATCH_1})
    endif()
  endif()
  if(spoil STREQUAL "delete")
    file(REMOVE ${path})
  elseif(spoil STREQUAL "empty")
    file(WRITE ${path} "")
  elseif(spoil STREQUAL "cut")
    # The first lines only.
    file(READ ${path} text)
    math(EXPR next "${arg} + 1")
    line_offset("${text}" ${next} end)
    string(SUBSTRING "${text}" 0 ${end} text)
    file(WRITE ${path} "${text}")
  elseif(spoil STREQUAL "chop")
    # "<line>:<length>": the line cut after its first characters.
    string(REPLACE ":" ";" at "${arg}")
    list(GET at 0 number)
    list(GET at 1 length)
    file(READ ${path} text)
    line_offset("${text}" ${number} start)
    math(EXPR next "${number} + 1")
    line_offset("${text}" ${next} end)
    math(EXPR cut "${start} + ${length}")
    string(SUBSTRING "${text}" 0 ${cut} head)
    math(EXPR end "${end} - 1")
    string(SUBSTRING "${text}" ${end} -1 tail)
    file(WRITE ${path} "${head}${tail}")
  elseif(spoil STREQUAL "setline" OR spoil STREQUAL "append")
    # "<line>:<text>": the line replaced by the text, or the text added at its end.
    string(FIND "${arg}" ":" colon)
    string(SUBSTRING "${arg}" 0 ${colon} number)
    math(EXPR from "${colon} + 1")
    string(SUBSTRING "${arg}" ${from} -1 put)
    file(READ ${path} text)
    line_offset("${text}" ${number} start)
    math(EXPR next "${number} + 1")
    line_offset("${text}" ${next} end)
    math(EXPR end "${end} - 1")
    string(SUBSTRING "${text}" 0 ${start} head)
    math(EXPR length "${end} - ${start}")
    string(SUBSTRING "${text}" ${start} ${length} line)
    string(SUBSTRING "${text}" ${end} -1 tail)
    if(spoil STREQUAL "append")
      set(put "${line}${put}")
    endif()
    file(WRITE ${path} "${head}${put}${tail}")
  elseif(spoil STREQUAL "replace")
    string(FIND "${arg}" ":" colon)
    string(SUBSTRING "${arg}" 0 ${colon} old)
    math(EXPR from "${colon} + 1")
    string(SUBSTRING "${arg}" ${from} -1 new)
    file(READ ${path} text)
    string(REPLACE "${old}" "${new}" text "${text}")
    file(WRITE ${path} "${text}")
  elseif(spoil STREQUAL "key")
    # "<line>:<column>:<key>": the key put at the column (from 0) of the line.
    string(REPLACE ":" ";" at "${arg}")
    list(GET at 0 number)
    list(GET at 1 column)
    list(GET at 2 put)
    file(READ ${path} text)
    line_offset("${text}" ${number} start)
    math(EXPR start "${start} + ${column}")
    math(EXPR after "${start} + 1")
    string(SUBSTRING "${text}" 0 ${start} head)
    string(SUBSTRING "${text}" ${after} -1 tail)
    file(WRITE ${path} "${head}${put}${tail}")
  elseif(spoil STREQUAL "field")
    # Field 2 (the least count) of the first area line.
    file(READ ${path} text)
    string(REGEX MATCH "\n[A-Za-z][^ \n]* [^ \n]+ [^ \n]+" head "${text}")
    string(REGEX REPLACE " [^ ]+$" " ${arg}" spoiled "${head}")
    string(REPLACE "${head}" "${spoiled}" text "${text}")
    file(WRITE ${path} "${text}")
  endif()

  foreach(strict "" --strict)
    execute_process(COMMAND ${DATACHECK} ${strict} --root ${WORK} ${mod_args}
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "${expected}")
      message(FATAL_ERROR "${name} (${spoil}): datacheck ${strict} ended with ${rc}, expected \"${expected}\" in:\n${err}")
    endif()
  endforeach()
  if(mode STREQUAL "-")
    message(STATUS "${name} (${spoil}): refused by datacheck")
    continue()
  endif()
  execute_process(COMMAND ${MAPGEN} --root ${WORK} --mode ${mode} --sweep 1-3
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE mapgenErr)
  if(NOT rc EQUAL 1 OR mapgenErr MATCHES "Sanitizer|runtime error" OR NOT mapgenErr MATCHES "${expected}")
    message(FATAL_ERROR "${name} (${spoil}): mapgen --mode ${mode} ended with ${rc}, expected \"${expected}\" "
                        "alone in:\n${out}${mapgenErr}")
  endif()
  # The same entry: the FATAL text mapgen ends with is among datacheck's faults.
  string(REGEX MATCH "FATAL ERROR: [^\n]*" entry "${mapgenErr}")
  string(FIND "${err}" "${entry}" found)
  if(entry STREQUAL "" OR found EQUAL -1)
    message(FATAL_ERROR "${name} (${spoil}): mapgen's \"${entry}\" is not among datacheck's faults:\n${err}")
  endif()
  message(STATUS "${name} (${spoil}): refused by both")
endforeach()
file(REMOVE_RECURSE ${WORK})
