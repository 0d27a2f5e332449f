# The legacy edition's upgrade of older books: its SQL scripts go into the
# program folder, where the upgrade looks for them, and the template it
# copies into a working directory goes with the shipped templates.
file(GLOB legacy_upgrade_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.sql)
set(legacy_upgrade_outputs)
foreach(script IN LISTS legacy_upgrade_scripts)
  get_filename_component(name ${script} NAME)
  set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${script} ${out} DEPENDS ${script} VERBATIM)
  list(APPEND legacy_upgrade_outputs ${out})
endforeach()
set(legacy_calendar_template ${VELMORA_DATASET_DIR}/templates/iCalendarDescription.xsl)
add_custom_command(
  OUTPUT ${legacy_calendar_template}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/iCalendarDescription.xsl ${legacy_calendar_template}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/iCalendarDescription.xsl
  VERBATIM)
list(APPEND legacy_upgrade_outputs ${legacy_calendar_template})
add_custom_target(velmora_legacy_upgrade ALL DEPENDS ${legacy_upgrade_outputs})
