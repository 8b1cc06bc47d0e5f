# Installs the program folder and the desktop integration under one prefix.
# The default prefix is the user's ~/.local: the program folder must stay
# writable there, since the QR reader leaves its result file beside itself.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()

set(QUELMORA_INSTALL_PROGRAM_DIR "lib/quelmora")

install(TARGETS quelmora QRCode quelmora-scan
  RUNTIME DESTINATION "${QUELMORA_INSTALL_PROGRAM_DIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/Samples/"
  DESTINATION "${QUELMORA_INSTALL_PROGRAM_DIR}/Samples"
  FILES_MATCHING PATTERN "*.png" PATTERN "*.jpg" PATTERN "*.gif" PATTERN "*.bmp")

set(QUELMORA_INSTALLED_EXECUTABLE
  "${CMAKE_INSTALL_PREFIX}/${QUELMORA_INSTALL_PROGRAM_DIR}/quelmora")
configure_file("${PROJECT_SOURCE_DIR}/packaging/quelmora.desktop.in"
  "${CMAKE_BINARY_DIR}/packaging/quelmora.desktop" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/quelmora.desktop"
  DESTINATION share/applications)
install(FILES "${PROJECT_SOURCE_DIR}/resources/icon/quelmora.png"
  DESTINATION share/icons/hicolor/128x128/apps)

# quelmora-scan on the PATH: a link into the program folder, so the tool
# still finds the QR reader beside its real location.
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK \"../${QUELMORA_INSTALL_PROGRAM_DIR}/quelmora-scan\"
       \"\$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/quelmora-scan\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${CMAKE_INSTALL_PREFIX}/bin/quelmora-scan\")
")

# cmake --build build --target uninstall removes what the last install wrote.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -P "${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  COMMENT "Removing the installed files of Quelmora")
