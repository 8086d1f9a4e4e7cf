# Deleting any one dataset of a complete folder makes the data checker stop with exit code 1
# and the missing path. Run with -DDATACHECK=<binary> -DFIXTURE=<folder> -DWORK=<scratch folder>.
set(paths
  core/audio/groups.xt core/audio/sounds.xt data/objects/particles3D.xt core/interface/particles2D.xt
  core/interface/help.xt core/messages/interface_styles.xt core/messages/interface.xt
  core/messages/combat_styles.xt core/messages/combat.xt core/messages/specialability_styles.xt
  data/objects/explosions.xt data/objects/traits.xt data/objects/materials.xt data/objects/sound_classes.xt
  data/objects/special_abilities.xt data/objects/props.xt data/objects/cells.xt data/objects/items.xt
  data/mechanics/inventory.xt data/mechanics/bodyparts.xt data/mechanics/anatomy.xt data/objects/races.xt
  data/objects/armor.xt data/objects/names.xt data/objects/entities.xt data/objects/profiles.xt)
foreach(path IN LISTS paths)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${FIXTURE}/ DESTINATION ${WORK})
  file(REMOVE ${WORK}/${path})
  execute_process(COMMAND ${DATACHECK} --root ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "Unable to open ${path} \\| GM::loadDataset\\(\\)")
    message(FATAL_ERROR "without ${path}: exit ${rc}, ${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
