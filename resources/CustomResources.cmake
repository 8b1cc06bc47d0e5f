# SPDX-License-Identifier: Apache-2.0
# The program's resources of type "CUSTOM", embedded into quelmora_core.
# Resource 101 is our barcode tool (src/zbartool), copied into the resource
# folder once built; a scan writes it into the temporary folder and runs it
# from there.
set(QUELMORA_CUSTOM_DIR "${CMAKE_BINARY_DIR}/resources/custom")
add_custom_command(
  OUTPUT "${QUELMORA_CUSTOM_DIR}/101"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${QUELMORA_CUSTOM_DIR}"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:quelmora_zbarimg>" "${QUELMORA_CUSTOM_DIR}/101"
  DEPENDS quelmora_zbarimg
  COMMENT "Embedding the barcode tool as resource 101")
set_source_files_properties("${QUELMORA_CUSTOM_DIR}/101" PROPERTIES GENERATED TRUE)
qt_add_resources(quelmora_core quelmora_custom_resources
  PREFIX "/custom"
  BASE "${QUELMORA_CUSTOM_DIR}"
  FILES "${QUELMORA_CUSTOM_DIR}/101")
