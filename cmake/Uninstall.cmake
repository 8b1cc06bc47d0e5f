# Removes every file listed in the install manifest (under DESTDIR when it is
# set, as the install wrote them), then the folders that install made once
# they are empty. The program folder goes too when nothing but the reader's
# stray result file of older versions is left in it; files the user put there
# are kept, and so are the folders holding them.
cmake_policy(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecords.cmake")
if(NOT EXISTS "${QUELMORA_INSTALLED_FILES_FILE}")
  message(FATAL_ERROR "No ${QUELMORA_INSTALLED_FILES_FILE}: nothing was installed from this build.")
endif()
set(destdir "$ENV{DESTDIR}")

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

file(STRINGS "${QUELMORA_INSTALLED_FILES_FILE}" installed)
foreach(path IN LISTS installed)
  set(path "${destdir}${path}")
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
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
