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
