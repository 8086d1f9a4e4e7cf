# Names of required.txt are checked against the field the code looks them up by: a text that is
# only an item's display name is no tag. Run with -DDATACHECK=<binary> -DFIXTURE=<folder>
# -DWORK=<scratch folder>.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/ DESTINATION ${WORK})
file(WRITE ${WORK}/required.txt
  "# fixture\n"
  "Items\ttag\tRifle_clip_AP\n"   # 2: a tag: found
  "Items\ttag\tAP clip\n"         # 3: that item's display name, not its tag
  "Items\tname\tAP clip\n"        # 4: found by display name
  "Sounds\tname\tCLICK\n"         # 5: sounds have no display name
  "Items\tRifle\n"                # 6: no field
  "Armors\ttag\tRifle\n")         # 7: an item that is no armour
execute_process(COMMAND ${DATACHECK} --strict --root ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
set(expected
  "required.txt line 3: Items has no tag \"AP clip\"\n"
  "required.txt line 5: dataset \"Sounds\" cannot be searched by name\n"
  "required.txt line 6: expected <dataset><tab><field><tab><text>: Items\tRifle\n"
  "required.txt line 7: Armors has no tag \"Rifle\"\n")
string(JOIN "" expected ${expected})
string(FIND "${err}" "${expected}" at)
if(NOT rc EQUAL 1 OR at LESS 0 OR err MATCHES "line [24]:")
  message(FATAL_ERROR "exit ${rc}, expected the complaints\n${expected}and no others in:\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
