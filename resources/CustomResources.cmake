# SPDX-License-Identifier: Apache-2.0
# The program's resources of type "CUSTOM", embedded into quelmora_core.
# Resource 101 is our barcode tool, copied into the resource folder by the
# target quelmora_resource_101 (src/zbartool) once built; a scan writes it
# into the temporary folder and runs it from there.
set(QUELMORA_CUSTOM_DIR "${CMAKE_BINARY_DIR}/resources/custom")
set_source_files_properties("${QUELMORA_CUSTOM_DIR}/101" PROPERTIES GENERATED TRUE)
qt_add_resources(quelmora_core quelmora_custom_resources
  PREFIX "/custom"
  BASE "${QUELMORA_CUSTOM_DIR}"
  FILES "${QUELMORA_CUSTOM_DIR}/101")
# Qt makes several targets here that read the file (the compiled resource,
# its generated source, a listing for IDEs); each waits for the one copy.
# Their automoc targets inherit the wait.
get_property(resource_readers DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(reader IN LISTS resource_readers)
  add_dependencies(${reader} quelmora_resource_101)
endforeach()
