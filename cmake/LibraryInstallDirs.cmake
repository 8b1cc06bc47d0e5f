# SPDX-License-Identifier: Apache-2.0
# Where the decoding library's files go under the prefix (all relative to it),
# known before anything is installed, for the install record's folders.
set(QUELMORA_INSTALL_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(QUELMORA_INSTALL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Quelmora")
set(QUELMORA_INSTALL_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/quelmora")
set(QUELMORA_LIBRARY_FOLDERS "${CMAKE_INSTALL_LIBDIR}" "${QUELMORA_INSTALL_PKGCONFIG_DIR}"
  "${QUELMORA_INSTALL_CMAKE_DIR}" "${QUELMORA_INSTALL_INCLUDE_DIR}")

# The Python module goes where the system's python3 looks under the prefix:
# /usr/lib/python3/dist-packages for /usr (Debian's own packages),
# /usr/local/lib/python3.X/dist-packages for /usr/local, and
# lib/python3.X/site-packages elsewhere (for ~/.local, the user's site folder).
if(QUELMORA_BUILD_PYTHON)
  set(scheme posix_prefix)
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(scheme deb_system)
  elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    set(scheme posix_local)
  endif()
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" -c "
import sys, sysconfig
scheme = sys.argv[1] if sys.argv[1] in sysconfig.get_scheme_names() else 'posix_prefix'
base = '/usr' if scheme == 'posix_local' else '/PREFIX'
path = sysconfig.get_path('platlib', scheme, {'platbase': base, 'base': base})
print(path.replace('/usr/local/', '').replace('/PREFIX/', ''), end='')
" "${scheme}"
    OUTPUT_VARIABLE python_dir
    RESULT_VARIABLE python_status)
  if(NOT python_status EQUAL 0 OR python_dir STREQUAL "")
    message(FATAL_ERROR "${Python3_EXECUTABLE} did not name its site folder")
  endif()
  set(QUELMORA_PYTHON_INSTALL_DIR "${python_dir}" CACHE STRING
    "Where the Python module installs, under the prefix")
  list(APPEND QUELMORA_LIBRARY_FOLDERS "${QUELMORA_PYTHON_INSTALL_DIR}")
endif()
