# Spoiled copies of the shipped content that the game used to take without a word: datacheck
# --strict refuses each with code 1, naming the file (and the line where the fault has one).
# Rows: file @@ text replaced @@ its replacement @@ what standard error must name (a regex).
# Run with -DDATACHECK=<binary> -DCONTENT=<content folder> -DWORK=<scratch folder>.
cmake_policy(VERSION 3.25)
set(rows
  # Without message 141 the file passed (the minimum stood at 136) and F8 failing where no
  # earlier save was showed nothing.
  "core/messages/interface.xt@@SAVE_FAILED_NO_EARLIER GLOBAL ALERT \"The game could not save.\"\n@@@@Invalid number of interface messages in core/messages/interface\\.xt: 142 \\(expected at least 143"
  # A colour name that is no family and shade read silently as shade 9 or 5 of the family.
  "data/objects/items.xt@@\"Motion Scanner\"     -                     GE ? green6 @@\"Motion Scanner\"     -                     GE ? chartreuse99 @@Warning in line 99: Invalid shade specified in \"chartreuse99\" in column 4 \\| data/objects/items\\.xt"
  "data/objects/particles3D.xt@@OBJ_PROXY_BLINK    OBJ INF - - STATIC - - - 0   NONE   -      -  0  +ALPHA green6 @@OBJ_PROXY_BLINK    OBJ INF - - STATIC - - - 0   NONE   -      -  0  +ALPHA red55 @@Warning in line 159: OBJ_PROXY_BLINK: Invalid shade specified in \"red55\" \\| data/objects/particles3D\\.xt"
  # A channel that is no whole number read as 0 ({0,x,10} as {0,0,10}).
  "core/interface/particles2D.xt@@SET {0,28,10} @@SET {0,x,10} @@Error in line 243: Prof_Shade_Run: Incorrect RGB format found: [{]0,x,10[}] \\| core/interface/particles2D\\.xt"
  # A channel past the int range read as 0 too ({0,99999999999,10} as {0,0,10}).
  "data/objects/items.xt@@\"Motion Scanner\"     -                     GE ? green6 @@\"Motion Scanner\"     -                     GE ? {0,99999999999,10} @@Error in line 99: Incorrect RGB format found: [{]0,99999999999,10[}] in column 4 \\| data/objects/items\\.xt"
  # A text condition took any operator: "!%" read the damage type as 0 and never held (the
  # necrospore scorch quietly off), "<" ordered the names alphabetically.
  "data/objects/special_abilities.xt@@PROP_HIT        DMG_TYPE==IN @@PROP_HIT        DMG_TYPE!%2 @@Error in line 70: SA_NECROSPORE_SCORCH trigger condition DMG_TYPE compares a text with an operator other than == and !=: !% \\| data/objects/special_abilities\\.xt"
  "data/objects/special_abilities.xt@@PROP_HIT        DMG_TYPE==IN @@PROP_HIT        DMG_TYPE<IN @@Error in line 70: SA_NECROSPORE_SCORCH trigger condition DMG_TYPE compares a text with an operator other than == and !=: < \\| data/objects/special_abilities\\.xt")
set(failed "")
foreach(row IN LISTS rows)
  string(REPLACE "@@" ";" fields "${row}")
  list(GET fields 0 file)
  list(GET fields 1 old)
  list(GET fields 2 new)
  list(GET fields 3 expected)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${CONTENT}/ DESTINATION ${WORK})
  file(READ ${WORK}/${file} text)
  string(FIND "${text}" "${old}" at)
  if(at EQUAL -1)
    string(APPEND failed "\n  ${file}: the text to spoil is not there: ${old}")
    continue()
  endif()
  string(REPLACE "${old}" "${new}" text "${text}")
  file(WRITE ${WORK}/${file} "${text}")
  execute_process(COMMAND ${DATACHECK} --strict --root ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "${expected}")
    string(APPEND failed "\n  ${file} (${new}): exit ${rc}, expected \"${expected}\" in:\n${err}")
  else()
    string(REGEX MATCH "[^\n]*${expected}[^\n]*" named "${err}")
    message(STATUS "${file}: ${named}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "spoiled content not refused as it should be:${failed}")
endif()
file(REMOVE_RECURSE ${WORK})
