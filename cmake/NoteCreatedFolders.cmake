# SPDX-License-Identifier: Apache-2.0
# Runs first when installing: notes which folders of the install do not exist
# yet (under DESTDIR when it is set), deepest first, so that the uninstall
# target removes the folders this install made and no other. Folders noted by
# an earlier install of this build stay noted while they exist. The first line
# names the DESTDIR of the install, which the uninstall must be given again.
cmake_policy(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecords.cmake")
set(created)
foreach(relative IN LISTS QUELMORA_INSTALL_FOLDERS)
  set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${relative}")
  while(NOT IS_DIRECTORY "${folder}")
    list(APPEND created "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
if(EXISTS "${QUELMORA_CREATED_FOLDERS_FILE}")
  file(STRINGS "${QUELMORA_CREATED_FOLDERS_FILE}" noted)
  list(POP_FRONT noted noted_destdir)
  if(NOT noted_destdir STREQUAL "DESTDIR=$ENV{DESTDIR}")
    set(noted)
  endif()
  foreach(folder IN LISTS noted)
    if(IS_DIRECTORY "${folder}")
      list(APPEND created "${folder}")
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES created)
# A child sorts after its parent; reversed, every folder comes before its parent.
list(SORT created)
list(REVERSE created)
list(PREPEND created "DESTDIR=$ENV{DESTDIR}")
list(JOIN created "\n" text)
file(WRITE "${QUELMORA_CREATED_FOLDERS_FILE}" "${text}\n")
