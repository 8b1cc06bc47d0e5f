# SPDX-License-Identifier: Apache-2.0
# Removes every file listed in the install manifest (under DESTDIR when it is
# set, as the install wrote them), then the folders that install made once
# they are empty. The program folder goes too when nothing but the reader's
# stray result file of older versions is left in it; files the user put there
# are kept, and so are the folders holding them.
#
# The uninstall target runs it with QUELMORA_RECORDS_DIR, the build folder.
# Its copy under the prefix (PREFIX/share/quelmora/uninstall.cmake) is run
# with `cmake -P` alone and reads the records lying beside it.
cmake_policy(VERSION 3.22)
set(in_prefix OFF)
if(NOT DEFINED QUELMORA_RECORDS_DIR)
  set(QUELMORA_RECORDS_DIR "${CMAKE_CURRENT_LIST_DIR}")
  set(in_prefix ON)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecords.cmake")
if(NOT EXISTS "${QUELMORA_INSTALLED_FILES_FILE}")
  message(STATUS "Nothing to uninstall: no install of Quelmora is recorded in ${QUELMORA_RECORDS_DIR}.")
  return()
endif()
file(STRINGS "${QUELMORA_INSTALLED_FILES_FILE}" installed)

set(destdir "$ENV{DESTDIR}")
if(in_prefix)
  # A staged install is removed from where it lies: DESTDIR is whatever
  # stands before the path this script was installed to.
  set(destdir "")
  set(known OFF)
  file(REAL_PATH "${CMAKE_CURRENT_LIST_FILE}" this_script)
  foreach(path IN LISTS installed)
    if(path MATCHES "/uninstall\\.cmake$")
      string(LENGTH "${path}" path_length)
      string(LENGTH "${CMAKE_CURRENT_LIST_FILE}" script_length)
      math(EXPR cut "${script_length} - ${path_length}")
      if(cut GREATER_EQUAL 0)
        string(SUBSTRING "${CMAKE_CURRENT_LIST_FILE}" ${cut} -1 tail)
        if(tail STREQUAL path)
          string(SUBSTRING "${CMAKE_CURRENT_LIST_FILE}" 0 ${cut} destdir)
          set(known ON)
        endif()
      endif()
      if(EXISTS "${path}")
        file(REAL_PATH "${path}" recorded)
        if(recorded STREQUAL this_script)
          set(destdir "")
          set(known ON)
        endif()
      endif()
    endif()
  endforeach()
  if(NOT known)
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} is not where the install put it "
                        "(moved?): nothing was removed.")
  endif()
endif()

# The manifest holds the paths without DESTDIR: an uninstall given another
# DESTDIR than the install would remove some other installation's files.
set(folders)
if(EXISTS "${QUELMORA_CREATED_FOLDERS_FILE}")
  file(STRINGS "${QUELMORA_CREATED_FOLDERS_FILE}" folders)
  list(POP_FRONT folders noted_destdir)
  if(NOT noted_destdir STREQUAL "DESTDIR=${destdir}")
    string(REPLACE "DESTDIR=" "" noted "${noted_destdir}")
    message(FATAL_ERROR "The last install of this build went to DESTDIR='${noted}', "
                        "not '${destdir}': run the uninstall with that DESTDIR.")
  endif()
endif()

set(removed 0)
foreach(path IN LISTS installed)
  set(path "${destdir}${path}")
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
    math(EXPR removed "${removed} + 1")
  endif()
endforeach()
if(removed EQUAL 0)
  message(STATUS "Nothing to uninstall: the recorded files are gone already.")
endif()
foreach(path IN LISTS installed)
  if(path MATCHES "/lib/quelmora/quelmora$")
    get_filename_component(folder "${destdir}${path}" DIRECTORY)
    file(REMOVE "${folder}/Result.dec")
    file(GLOB_RECURSE left LIST_DIRECTORIES false "${folder}/*")
    if(EXISTS "${folder}" AND NOT left)
      message(STATUS "Removing ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()

# Deepest first, so a folder is empty once its own made folders are gone.
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB entries LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(NOT entries)
      message(STATUS "Removing ${folder}")
      # rmdir, not a recursive remove: should a file appear meanwhile, it stays.
      execute_process(COMMAND rmdir -- "${folder}" ERROR_QUIET)
    endif()
  endif()
endforeach()
file(REMOVE "${QUELMORA_CREATED_FOLDERS_FILE}" "${QUELMORA_INSTALLED_FILES_FILE}")
