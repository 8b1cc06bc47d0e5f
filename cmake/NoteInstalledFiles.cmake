# Runs last when installing: keeps the list of the files this install wrote
# (without DESTDIR, like CMake's own manifest) for the uninstall target.
cmake_policy(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecords.cmake")
if(NOT QUELMORA_PACKAGING)
  list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" text)
  file(WRITE "${QUELMORA_INSTALLED_FILES_FILE}" "${text}\n")
endif()
