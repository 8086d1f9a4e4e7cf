# datacheck --strict holds the interface content to the code that plays it: a copy of the shipped
# content with one fault of each kind put in is refused with each of them named, and nothing else
# of that kind. Run with -DDATACHECK=<binary> -DCONTENT=<content folder> -DWORK=<scratch folder>.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(COPY ${CONTENT}/ DESTINATION ${WORK})
set(particles ${WORK}/core/interface/particles2D.xt)
file(READ ${particles} text)
# The profile lights one reference line too few, and builds "EN" before "TU".
string(REPLACE "+T TIME 440 next_reference_bar\n" "" text "${text}")
string(REPLACE "+T TIME 300 EN\n" "+T TIME 250 EN\n" text "${text}")
# The combat log's close button is sent over and over.
string(REPLACE "+T TIME 500 close_button\n" "+T TIME -100 close_button\n" text "${text}")
# A hover sends a trigger to a button that knows none.
string(APPEND text "A_Stray GEN NONE CONST 300 0 STATIC - - - NONE - - 0 NONE - - - - NONE - - - - NONE - - - - "
  "NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  TIME 100 stray\n")
file(WRITE ${particles} "${text}")
# A combat style whose open particle has no children to take a colour from.
file(READ ${WORK}/core/messages/combat_styles.xt styles)
string(REGEX REPLACE "\nMISS +LogLine_Miss" "\nMISS A_Stray" styles "${styles}")
file(WRITE ${WORK}/core/messages/combat_styles.xt "${styles}")
execute_process(COMMAND ${DATACHECK} --strict --root ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
set(expected
  "CCombatLog \\(opening CCombatLog_Border\\): CCombatLog_Border sends \"close_button\" an unfixed number of times"
  "CProfile \\(opening A_CProfile \\+ A_CProf_FastType\\): \"next_reference_bar\" is sent 6 times, CProfile needs it 7 times"
  "CProfile \\(opening A_CProfile \\+ A_CProf_FastType\\): sends \"EN\" where the rebuild makes \"TU\" \\(place 2 of its order\\)"
  "A_Stray sends \"stray\" but opens no console that handles triggers"
  "combat style MISS: its open particle A_Stray has no child line")
foreach(line IN LISTS expected)
  if(NOT err MATCHES "${line}")
    message(FATAL_ERROR "exit ${rc}, expected \"${line}\" in:\n${err}")
  endif()
endforeach()
if(NOT rc EQUAL 1 OR err MATCHES "CInventory|CMedkit|combat style [^M]")
  message(FATAL_ERROR "exit ${rc}, expected exactly the faults put in:\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
