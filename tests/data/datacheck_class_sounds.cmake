# datacheck --strict finds every material without a sound of a sound class: hits and falls on it
# would be silent. A MELEE_HIT row that is empty on every material is a class that never strikes.
# Run with -DDATACHECK=<binary> -DFIXTURE=<folder> -DWORK=<scratch folder>.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/ DESTINATION ${WORK})
file(WRITE ${WORK}/required.txt "# nothing required\n")
file(WRITE ${WORK}/data/objects/sound_classes.xt
  "STONE   WOOD    METAL\n"
  "SMALL   FALL      CLICK CLICK CLICK\n"
  "+       DROP      CLICK CLICK CLICK\n"
  "+       PICK_UP   CLICK CLICK CLICK\n"
  "+       MELEE_HIT CLICK -     CLICK\n"
  "LARGE   FALL      CLICK CLICK CLICK\n"
  "+       DROP      CLICK -     CLICK\n"
  "+       PICK_UP   CLICK CLICK CLICK\n")
execute_process(COMMAND ${DATACHECK} --strict --root ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
set(expected "Sound Classes: SMALL has no MELEE_HIT sound on WOOD\nSound Classes: LARGE has no DROP sound on WOOD\n")
string(REGEX MATCHALL "Sound Classes: [^\n]*\n" found "${err}")
string(JOIN "" found ${found})
if(NOT rc EQUAL 1 OR NOT found STREQUAL expected)
  message(FATAL_ERROR "exit ${rc}, expected exactly\n${expected}in:\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
