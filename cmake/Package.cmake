# cmake --build build --target package (or cpack in build/) makes a .deb and
# a .tar.gz of the install under /usr: /usr/lib/quelmora is the program
# folder, /usr/bin holds links to the two programs.
set(CPACK_PACKAGE_NAME quelmora)
set(CPACK_PACKAGE_VENDOR "Team Drovanik")
set(CPACK_PACKAGE_CONTACT "Team Drovanik <support@quelmora.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quelmora.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch QR code reader for image files")
set(CPACK_PACKAGE_DESCRIPTION
  "Quelmora reads the QR codes of many image files in one pass: collect images
into a list (file dialog, a whole folder tree filtered by extension, drag and
drop, bundled samples), start the scan, and get each image's decoded text, or
a hint when nothing decoded. zbar reads first, the program's own QR reader
then reads what zbar cannot. The results go to a text file, the clipboard or
a spreadsheet workbook. quelmora-scan runs the same scan from the command
line.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The archive holds usr/...: unpacked in /, it is the same install as the .deb.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link, found by dpkg-shlibdeps; and what they load
# by name at run time, which it cannot see: Qt's X11 platform plugin for the
# window, and libtiff, which the decoders open only when a TIFF comes
# (src/decoders/TiffFormat.cpp; 4.5.0 brought the open options they use).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libtiff6 (>= 4.5.0)")
# The barcode tool travels inside the window program as a resource and is
# written out for each scan, so dpkg-shlibdeps never sees it: its libraries
# are added when packaging (cmake/PackageToolDepends.cmake).
set(QUELMORA_EMBEDDED_TOOL "${CMAKE_BINARY_DIR}/resources/custom/101")
configure_file("${PROJECT_SOURCE_DIR}/cmake/PackageToolDepends.cmake"
  "${CMAKE_BINARY_DIR}/packaging/PackageToolDepends.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/packaging/PackageToolDepends.cmake")

# Debian's changelog and copyright file, which every package carries.
set(doc_dir "${CMAKE_BINARY_DIR}/packaging/doc")
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.Debian"
  "${doc_dir}/changelog.Debian" @ONLY)
add_custom_command(OUTPUT "${doc_dir}/changelog.Debian.gz"
  COMMAND "${QUELMORA_GZIP}" -9nkf "${doc_dir}/changelog.Debian"
  DEPENDS "${doc_dir}/changelog.Debian"
  VERBATIM)
add_custom_target(quelmora_package_docs ALL DEPENDS "${doc_dir}/changelog.Debian.gz")
install(FILES "${doc_dir}/changelog.Debian.gz" "${PROJECT_SOURCE_DIR}/packaging/copyright"
  DESTINATION share/doc/quelmora)
# Deliberate choices lintian would call faults, each with its reason.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides"
  DESTINATION share/lintian/overrides RENAME quelmora)

include(CPack)
