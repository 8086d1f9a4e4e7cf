# A range, radius or vertical range in the special abilities or an explosion's radius that cannot
# fit the map, or a scanner's window that cannot fit the 60-cell map view, was accepted up to
# 2^31-1 and then overflowed or stalled in play. Each case spoils one range in a copy of the shipped content:
# `datacheck --strict` refuses it with the file and the line; the largest value that fits loads.
# Run with -DDATACHECK=<binary> -DCONTENT=<content folder> -DWORK=<scratch folder>.

cmake_policy(VERSION 3.25)
set(file data/objects/special_abilities.xt)

# range_case(<name> <text> <replacement> <"loads" or the expected message>)
function(range_case name text replacement expected)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${CONTENT}/ DESTINATION ${WORK})
  file(READ ${WORK}/${file} content)
  string(FIND "${content}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${name}: \"${text}\" not found in ${file}")
  endif()
  string(REPLACE "${text}" "${replacement}" content "${content}")
  file(WRITE ${WORK}/${file} "${content}")
  execute_process(COMMAND ${DATACHECK} --strict --root ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(expected STREQUAL "loads")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: exit ${rc}, expected to load: ${err}")
    endif()
  elseif(NOT rc EQUAL 1 OR NOT err MATCHES "${expected}")
    message(FATAL_ERROR "${name}: exit ${rc}, expected \"${expected}\" in: ${err}")
  endif()
  message(STATUS "${name}: exit ${rc}")
endfunction()

range_case("SCANNER RANGE past the map view" "RANGE=9|SCAN=MOTION" "RANGE=29|SCAN=MOTION"
  "Error in line 21: SA_SCANNER specifies a value out of range for RANGE: 29 \\(at most 28, the scanner's window must fit the 60-cell map view\\) \\| ${file}")
range_case("SCANNER RANGE of a 100000-cell window" "RANGE=9|SCAN=MOTION" "RANGE=100000|SCAN=MOTION"
  "Error in line 21: SA_SCANNER specifies a value out of range for RANGE: 100000 \\(at most 28,.* \\| ${file}")
range_case("SCANNER RANGE filling the map view" "RANGE=9|SCAN=MOTION" "RANGE=28|SCAN=MOTION" loads)
range_case("PROJ_RAIN RANGE past the map" "RANGE=2|FAIL%=10" "RANGE=20000|FAIL%=10"
  "Error in line 34: SA_ARTILLERY specifies a value out of range for RANGE: 20000 \\(at most 60, the largest map side\\) \\| ${file}")
range_case("PROJ_RAIN RANGE across the map" "RANGE=2|FAIL%=10" "RANGE=60|FAIL%=10" loads)
range_case("teleport RANGE past the map" "REQUIRES_LOS=0|RANGE=2-4" "REQUIRES_LOS=0|RANGE=2-61"
  "Error in line 71: SA_WRAITHE_BLINK specifies a value out of range for RANGE: 2-61 \\(at most 60, the largest map side\\) \\| ${file}")
range_case("trigger RADIUS past the map" "RANGE=40|RADIUS=0" "RANGE=40|RADIUS=2147483647"
  "Error in line 34: SA_ARTILLERY specifies a value out of range for RADIUS: 2147483647 \\(at most 60, the largest map side\\) \\| ${file}")
range_case("trigger RANGE past the map" "RANGE=40|RADIUS=0" "RANGE=61|RADIUS=0"
  "Error in line 34: SA_ARTILLERY specifies a value out of range for RANGE: 61 \\(at most 60, the largest map side\\) \\| ${file}")

# An explosion's radius (explosions.xt column 4) used to load whatever it was: 2147483647 overflowed
# the length of the blast's rays, and a negative radius gave no blast.
set(file data/objects/explosions.xt)
set(nuke "EXP_NUKE            HE    255    0       12      1")
range_case("explosion radius 2147483647" "${nuke}" "EXP_NUKE            HE    255    0       2147483647 1"
  "Error in line 41: EXP_NUKE specifies a radius of 2147483647 \\(expected 0 to 60, the largest map side\\) \\| ${file}")
range_case("explosion radius -3" "${nuke}" "EXP_NUKE            HE    255    0       -3      1"
  "Error in line 41: EXP_NUKE specifies a radius of -3 \\(expected 0 to 60, the largest map side\\) \\| ${file}")
range_case("explosion radius across the map" "${nuke}" "EXP_NUKE            HE    255    0       60      1" loads)
file(REMOVE_RECURSE ${WORK})
