# A sweep over a spoiled copy of the staged sample mod "lighthouse" whose LANDING and LIGHTHOUSE
# areas share one forced phase again, so each map holds only one of them: mapgen must refuse the
# first seed with code 1 and name the missing area (or the squad that never landed).
# -DMAPGEN=<tool> -DSTAGE=<staged content> -DWORK=<folder> -DERROR=<regex>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${STAGE}/core DESTINATION ${WORK})
file(COPY ${STAGE}/data-lighthouse/ DESTINATION ${WORK}/data-spoiled)
set(areas ${WORK}/data-spoiled/maps/cataclysm_areas.xt)
file(READ ${areas} text)
string(REGEX REPLACE "(\nLIGHTHOUSE +1X1 +[0-9]+ +[0-9]+ +)[0-9]+" "\\11" spoiled "${text}")
if(spoiled STREQUAL text)
  message(FATAL_ERROR "the mod's LIGHTHOUSE line was not found in ${areas}")
endif()
file(WRITE ${areas} "${spoiled}")
execute_process(COMMAND ${MAPGEN} --root ${WORK} --mod spoiled --mode cataclysm --sweep 1-12
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "the sweep over the spoiled mod ended with ${rc}: ${out}${err}")
endif()
if(NOT err MATCHES "${ERROR}")
  message(FATAL_ERROR "the sweep wrote \"${err}\", which does not match \"${ERROR}\"")
endif()
