# SPDX-License-Identifier: Apache-2.0
# Installs the program folder, the desktop integration and the decoding
# library (header, pkg-config and CMake package, Python module) under one prefix.
# The default prefix is the user's ~/.local, so that `cmake --install build`
# needs no root; the Debian package (debian/) installs under /usr.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()

set(QUELMORA_INSTALL_PROGRAM_DIR "lib/quelmora")
set(QUELMORA_VERSION "${PROJECT_VERSION}") # for the files stamped below
set(QUELMORA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QUELMORA_APPSTREAM_ID io.github.quelmora.Quelmora)
# A copy of the install record and the uninstall script under the prefix, so
# that an install by hand can be removed when its build folder is gone.
# Packages turn it off: their package manager keeps the record.
option(QUELMORA_INSTALL_RECORD "Keep the install record under PREFIX/share/quelmora" ON)
set(QUELMORA_RECORD_DIR "share/quelmora")
include("${PROJECT_SOURCE_DIR}/cmake/LibraryInstallDirs.cmake")

# Before anything is written: note the folders this install creates, so that
# uninstalling removes them again (and only them).
install(CODE "
  set(QUELMORA_RECORDS_DIR \"${CMAKE_BINARY_DIR}\")
  set(QUELMORA_INSTALL_RECORD ${QUELMORA_INSTALL_RECORD})
  set(QUELMORA_RECORD_DIR \"${QUELMORA_RECORD_DIR}\")
  set(QUELMORA_INSTALL_FOLDERS
    \"${QUELMORA_INSTALL_PROGRAM_DIR}/Samples\" bin share/applications share/metainfo
    share/man/man1 share/icons/hicolor/scalable/apps share/bash-completion/completions
    share/zsh/vendor-completions share/fish/vendor_completions.d
    ${QUELMORA_LIBRARY_FOLDERS})
  if(QUELMORA_INSTALL_RECORD)
    list(APPEND QUELMORA_INSTALL_FOLDERS \"${QUELMORA_RECORD_DIR}\")
  endif()
  foreach(size IN ITEMS ${QUELMORA_ICON_SIZES})
    list(APPEND QUELMORA_INSTALL_FOLDERS \"share/icons/hicolor/\${size}x\${size}/apps\")
  endforeach()
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/NoteCreatedFolders.cmake")

# The program folder, as the build lays it out in build/program.
install(TARGETS quelmora QRCode quelmora-scan quelmora-scan-worker
  RUNTIME DESTINATION "${QUELMORA_INSTALL_PROGRAM_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/src/imagelist/drag.ico"
  DESTINATION "${QUELMORA_INSTALL_PROGRAM_DIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/Samples/"
  DESTINATION "${QUELMORA_INSTALL_PROGRAM_DIR}/Samples"
  FILES_MATCHING PATTERN "*.png" PATTERN "*.jpg" PATTERN "*.gif" PATTERN "*.bmp")

# The menu's icons, drawn by resources/icon/make-icon.py.
foreach(size IN LISTS QUELMORA_ICON_SIZES)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icon/hicolor/${size}x${size}/quelmora.png"
    DESTINATION "share/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/resources/icon/quelmora.svg"
  DESTINATION share/icons/hicolor/scalable/apps)

# The programs on the PATH: relative links into the program folder, so that
# each still finds the QR reader beside its real location.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging/bin")
foreach(program quelmora quelmora-scan)
  set(link "${CMAKE_BINARY_DIR}/packaging/bin/${program}")
  file(CREATE_LINK "../${QUELMORA_INSTALL_PROGRAM_DIR}/${program}" "${link}" SYMBOLIC)
  install(FILES "${link}" DESTINATION bin)
endforeach()

# The manual pages, written in roff, stamped with the version and compressed
# as Debian ships them (no name or date in the gzip header: same bytes each time).
find_program(QUELMORA_GZIP gzip REQUIRED)
set(man_pages)
foreach(page quelmora quelmora-scan)
  set(source "${PROJECT_SOURCE_DIR}/packaging/man/${page}.1")
  set(stamped "${CMAKE_BINARY_DIR}/packaging/man/${page}.1")
  configure_file("${source}" "${stamped}" @ONLY)
  add_custom_command(OUTPUT "${stamped}.gz"
    COMMAND "${QUELMORA_GZIP}" -9nkf "${stamped}"
    DEPENDS "${stamped}"
    COMMENT "Compressing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND man_pages "${stamped}.gz")
endforeach()
add_custom_target(quelmora_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION share/man/man1)

# Shell completions of quelmora-scan, where bash-completion, zsh (Debian's
# vendor folder; add PREFIX/share/zsh/vendor-completions to fpath for a
# ~/.local install) and fish look for them.
set(completions "${PROJECT_SOURCE_DIR}/packaging/completions")
install(FILES "${completions}/quelmora-scan.bash" RENAME quelmora-scan
  DESTINATION share/bash-completion/completions)
install(FILES "${completions}/_quelmora-scan" DESTINATION share/zsh/vendor-completions)
install(FILES "${completions}/quelmora-scan.fish" DESTINATION share/fish/vendor_completions.d)

# The AppStream description of the program, for software centres.
configure_file("${PROJECT_SOURCE_DIR}/packaging/quelmora.metainfo.xml"
  "${CMAKE_BINARY_DIR}/packaging/${QUELMORA_APPSTREAM_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${QUELMORA_APPSTREAM_ID}.metainfo.xml"
  DESTINATION share/metainfo)

# The menu entry names the program by its installed path, known only when
# installing: cmake --install --prefix may choose another prefix.
install(CODE "
  set(QUELMORA_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/quelmora.desktop.in\")
  set(QUELMORA_DESKTOP_FILE \"${CMAKE_BINARY_DIR}/packaging/quelmora.desktop\")
  set(QUELMORA_INSTALLED_EXECUTABLE
      \"\${CMAKE_INSTALL_PREFIX}/${QUELMORA_INSTALL_PROGRAM_DIR}/quelmora\")
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake")

# The decoding library, for other programs and Python.
include("${PROJECT_SOURCE_DIR}/cmake/InstallLibrary.cmake")

if(QUELMORA_INSTALL_RECORD)
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake" RENAME uninstall.cmake
    DESTINATION "${QUELMORA_RECORD_DIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/InstallRecords.cmake"
    DESTINATION "${QUELMORA_RECORD_DIR}")
endif()

# cmake --build build --target uninstall removes what the last install wrote;
# with DESTDIR set, what the last install wrote under that DESTDIR.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -D "QUELMORA_RECORDS_DIR=${CMAKE_BINARY_DIR}"
    -P "${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake"
  COMMENT "Removing the installed files of Quelmora")
