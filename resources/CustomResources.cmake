# The program's resources of type "CUSTOM", embedded into quelmora_core.
# Resource 101 is the system's zbarimg, copied into the build tree at configure
# time; a scan writes it into the temporary folder and runs it from there.
find_program(ZBARIMG zbarimg REQUIRED)
set(QUELMORA_CUSTOM_DIR "${CMAKE_BINARY_DIR}/resources/custom")
configure_file("${ZBARIMG}" "${QUELMORA_CUSTOM_DIR}/101" COPYONLY)
qt_add_resources(quelmora_core quelmora_custom_resources
  PREFIX "/custom"
  BASE "${QUELMORA_CUSTOM_DIR}"
  FILES "${QUELMORA_CUSTOM_DIR}/101")
