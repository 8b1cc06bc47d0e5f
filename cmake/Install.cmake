# Installs the program folder and the desktop integration under one prefix.
# The default prefix is the user's ~/.local: the program folder must stay
# writable there, since the QR reader leaves its result file beside itself.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()

set(QUELMORA_INSTALL_PROGRAM_DIR "lib/quelmora")

# The program folder, as the build lays it out in build/program.
install(TARGETS quelmora QRCode quelmora-scan quelmora-scan-worker
  RUNTIME DESTINATION "${QUELMORA_INSTALL_PROGRAM_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/src/imagelist/drag.ico"
  DESTINATION "${QUELMORA_INSTALL_PROGRAM_DIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/Samples/"
  DESTINATION "${QUELMORA_INSTALL_PROGRAM_DIR}/Samples"
  FILES_MATCHING PATTERN "*.png" PATTERN "*.jpg" PATTERN "*.gif" PATTERN "*.bmp")

install(FILES "${PROJECT_SOURCE_DIR}/resources/icon/quelmora.png"
  DESTINATION share/icons/hicolor/128x128/apps)

# quelmora-scan on the PATH: a relative link into the program folder, so the
# tool still finds the QR reader beside its real location.
set(scan_link "${CMAKE_BINARY_DIR}/packaging/bin/quelmora-scan")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging/bin")
file(CREATE_LINK "../${QUELMORA_INSTALL_PROGRAM_DIR}/quelmora-scan" "${scan_link}" SYMBOLIC)
install(FILES "${scan_link}" DESTINATION bin)

# The menu entry names the program by its installed path, known only when
# installing: cmake --install --prefix may choose another prefix.
install(CODE "
  set(QUELMORA_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/quelmora.desktop.in\")
  set(QUELMORA_DESKTOP_FILE \"${CMAKE_BINARY_DIR}/packaging/quelmora.desktop\")
  set(QUELMORA_INSTALLED_EXECUTABLE
      \"\${CMAKE_INSTALL_PREFIX}/${QUELMORA_INSTALL_PROGRAM_DIR}/quelmora\")
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake")

# cmake --build build --target uninstall removes what the last install wrote.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}"
    -D "QUELMORA_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt"
    -P "${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake"
  COMMENT "Removing the installed files of Quelmora")
