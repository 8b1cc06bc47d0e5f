# Read by cpack before each package: adds the libraries of the barcode tool
# embedded in the window program to the .deb's Depends, as dpkg-shlibdeps
# finds them for the tool itself.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(tool "@QUELMORA_EMBEDDED_TOOL@")
  if(NOT EXISTS "${tool}")
    message(FATAL_ERROR "The embedded barcode tool ${tool} is missing: build first.")
  endif()
  # dpkg-shlibdeps wants to run in a source package: give it a bare one.
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/tool-depends")
  file(MAKE_DIRECTORY "${work}/debian")
  file(WRITE "${work}/debian/control" "Source: quelmora\n\nPackage: quelmora\nArchitecture: any\n")
  execute_process(COMMAND dpkg-shlibdeps -O "${tool}"
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR NOT found MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps on the barcode tool failed: ${errors}")
  endif()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${CMAKE_MATCH_1}")
  message(STATUS "Depends of the embedded barcode tool: ${CMAKE_MATCH_1}")
endif()
