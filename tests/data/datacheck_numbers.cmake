# Numbers past the 32-bit range in the data files read as 0 and passed the data checker. Each
# case puts one into a copy of the complete fixture folder: `datacheck --strict` refuses it with
# the file, the line and the column; without --strict a column with a bound refuses it too, and
# the others read it as 0 and load. Run with -DDATACHECK=<binary> -DFIXTURE=<folder>
# -DWORK=<scratch folder>.

cmake_policy(VERSION 3.25)

# number_case(<name> <file> <text> <replacement> <strict message> <plain: "loads" or a message>)
function(number_case name file text replacement strict plain)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${FIXTURE}/ DESTINATION ${WORK})
  file(READ ${WORK}/${file} content)
  string(FIND "${content}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${name}: \"${text}\" not found in ${file}")
  endif()
  string(REPLACE "${text}" "${replacement}" content "${content}")
  file(WRITE ${WORK}/${file} "${content}")
  foreach(mode strict plain)
    set(args --root ${WORK})
    if(mode STREQUAL "strict")
      list(APPEND args --strict)
    endif()
    execute_process(COMMAND ${DATACHECK} ${args} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    set(expected "${${mode}}")
    if(expected STREQUAL "loads")
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${name}, ${mode}: exit ${rc}, expected to load: ${err}")
      endif()
    elseif(NOT rc EQUAL 1 OR NOT err MATCHES "${expected}")
      message(FATAL_ERROR "${name}, ${mode}: exit ${rc}, expected \"${expected}\" in: ${err}")
    endif()
    message(STATUS "${name}, ${mode}: exit ${rc}")
  endforeach()
endfunction()

number_case("sound range" core/audio/sounds.xt
  "FIRE       PROP    0    1    6 " "FIRE       PROP    0    1    99999999999 "
  "Error in line 8: FIRE specifies maximum range outside 0 to 9998: 99999999999 \\| core/audio/sounds.xt"
  "Error in line 8: FIRE specifies maximum range outside 0 to 9998: 99999999999 \\| core/audio/sounds.xt")
number_case("item count" data/objects/items.xt
  "Rifle_clip 1  0   SHOT" "Rifle_clip 1  100000000000000000000   SHOT"
  "Warning in line 12: number out of range in column 17 \\(100000000000000000000\\) \\| data/objects/items.xt"
  loads)
number_case("TU matrix value" data/mechanics/inventory.xt
  "\n4  0  2  2  2  0  0" "\n4  0  2  2  4294967296  0  0"
  "Warning in line 16: number out of range in column 4 \\(4294967296\\) \\| data/mechanics/inventory.xt"
  loads)
number_case("TU_COST" data/objects/special_abilities.xt
  "// Records of this dataset are added with its loader.\n"
  "T - ENT_MANIP - TU_COST=99999999999|TU_TYPE=ABSOLUTE - - - FLUFF - - - - -\n"
  "Error in line 1: T specifies a value out of range for TU_COST: 99999999999 \\| data/objects/special_abilities.xt"
  "Error in line 1: T specifies a value out of range for TU_COST: 99999999999 \\| data/objects/special_abilities.xt")
# The light radius (column 46) of an item without light was never read, so it was never checked.
number_case("dark item's light radius, text" data/objects/items.xt
  "0 0  METALLIC" "0 abc  METALLIC"
  "Warning in line 12: not a number in column 46 \\(abc\\) \\| data/objects/items.xt"
  loads)
number_case("dark item's light radius, past 32 bits" data/objects/items.xt
  "0 0  METALLIC" "0 99999999999  METALLIC"
  "Warning in line 12: number out of range in column 46 \\(99999999999\\) \\| data/objects/items.xt"
  loads)
# A burst count is a range ("n" or "a-b"): its numbers were read as the game reads them, "4x" as 4,
# and never checked.
number_case("burst count's range, text" data/objects/items.xt
  "90 50  3   0  AP" "90 50  3-4x   0  AP"
  "Warning in line 12: not a number in column 25 \\(4x\\) \\| data/objects/items.xt"
  loads)
file(REMOVE_RECURSE ${WORK})
