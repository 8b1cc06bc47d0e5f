# SPDX-License-Identifier: Apache-2.0
# Runs last when installing: keeps the list of the files this install wrote
# (without DESTDIR, like CMake's own manifest) for the uninstall target, and a
# copy of both records under the prefix for the installed uninstall.cmake.
cmake_policy(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecords.cmake")
set(installed ${CMAKE_INSTALL_MANIFEST_FILES})
if(QUELMORA_INSTALL_RECORD)
  set(record_dir "${CMAKE_INSTALL_PREFIX}/${QUELMORA_RECORD_DIR}")
  get_filename_component(files_name "${QUELMORA_INSTALLED_FILES_FILE}" NAME)
  get_filename_component(folders_name "${QUELMORA_CREATED_FOLDERS_FILE}" NAME)
  list(APPEND installed "${record_dir}/${files_name}" "${record_dir}/${folders_name}")
endif()
list(JOIN installed "\n" text)
file(WRITE "${QUELMORA_INSTALLED_FILES_FILE}" "${text}\n")
if(QUELMORA_INSTALL_RECORD)
  file(COPY "${QUELMORA_INSTALLED_FILES_FILE}" "${QUELMORA_CREATED_FOLDERS_FILE}"
    DESTINATION "$ENV{DESTDIR}${record_dir}")
endif()
