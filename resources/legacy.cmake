# The legacy layout alone: an empty address book of the legacy edition,
# made from its script by the same tool as the current edition's; for the
# legacy edition's tests and for users who want a test book of that layout.
set(VELMORA_LEGACY_SCHEMA_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/legacy-schema.sql)
set(VELMORA_LEGACY_EMPTY_DB ${CMAKE_CURRENT_BINARY_DIR}/empty-legacy.fdb)
# Seen by the folders added after this one (tests, legacy).
set(VELMORA_LEGACY_SCHEMA_SCRIPT ${VELMORA_LEGACY_SCHEMA_SCRIPT} PARENT_SCOPE)
set(VELMORA_LEGACY_EMPTY_DB ${VELMORA_LEGACY_EMPTY_DB} PARENT_SCOPE)

add_custom_command(
  OUTPUT ${VELMORA_LEGACY_EMPTY_DB}
  COMMAND ${CMAKE_COMMAND} -E remove -f ${VELMORA_LEGACY_EMPTY_DB}
  COMMAND velmora_makedb ${VELMORA_LEGACY_EMPTY_DB} ${VELMORA_FUNCTIONS_SCRIPT} ${VELMORA_LEGACY_SCHEMA_SCRIPT}
  DEPENDS velmora_makedb ${VELMORA_FUNCTIONS_SCRIPT} ${VELMORA_LEGACY_SCHEMA_SCRIPT}
  COMMENT "Making the empty legacy address book"
  VERBATIM)
add_custom_target(velmora_legacy_empty_db ALL DEPENDS ${VELMORA_LEGACY_EMPTY_DB})

# The legacy edition's initial books, beside the programs in LegacyData/: a
# new working directory of VelmoraV5 gets them in data/ in place of the
# Dataset's, which are of the current layout. default.fdb is the legacy
# book without contacts, with the predefined fields, sections and label
# groups of a new book (the empty legacy book above has none, and the tests
# rely on that); demo.fdb holds the demo contacts besides, read in by the
# legacy edition's own XML import (velmora_makedemo_legacy, made in tools/).
set(VELMORA_LEGACY_DATA_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LegacyData)
set(legacy_data_db ${VELMORA_LEGACY_DATA_DIR}/default.fdb)
set(legacy_demo_db ${VELMORA_LEGACY_DATA_DIR}/demo.fdb)
set(legacy_predefined_scripts ${CMAKE_CURRENT_LIST_DIR}/legacy-predefined.sql
    ${CMAKE_CURRENT_LIST_DIR}/predefined-sections.sql)
add_custom_command(
  OUTPUT ${legacy_data_db}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_LEGACY_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E remove -f ${legacy_data_db}
  COMMAND velmora_makedb ${legacy_data_db} ${VELMORA_FUNCTIONS_SCRIPT} ${VELMORA_LEGACY_SCHEMA_SCRIPT}
          ${legacy_predefined_scripts}
  DEPENDS velmora_makedb ${VELMORA_FUNCTIONS_SCRIPT} ${VELMORA_LEGACY_SCHEMA_SCRIPT} ${legacy_predefined_scripts}
  COMMENT "Making the legacy edition's new address book"
  VERBATIM)
add_custom_command(
  OUTPUT ${legacy_demo_db}
  COMMAND velmora_makedemo_legacy ${legacy_data_db} ${CMAKE_CURRENT_LIST_DIR}/demo-contacts.xml ${legacy_demo_db}
  DEPENDS velmora_makedemo_legacy ${legacy_data_db} ${CMAKE_CURRENT_LIST_DIR}/demo-contacts.xml
  COMMENT "Making the legacy demo address book"
  VERBATIM)
add_custom_target(velmora_legacy_data ALL DEPENDS ${legacy_data_db} ${legacy_demo_db})
