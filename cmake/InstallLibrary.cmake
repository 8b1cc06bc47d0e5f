# SPDX-License-Identifier: Apache-2.0
# Installs the decoding library for other programs: the public header,
# libquelmora.so.0 with its link for linking, a pkg-config file (quelmora), a
# CMake package (find_package(Quelmora) gives Quelmora::quelmora) and the
# Python module. The folders are those of LibraryInstallDirs.cmake.
include(CMakePackageConfigHelpers)

install(FILES "${PROJECT_SOURCE_DIR}/include/quelmora/Read.h"
  DESTINATION "${QUELMORA_INSTALL_INCLUDE_DIR}")
install(TARGETS quelmora_library EXPORT QuelmoraTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")

install(EXPORT QuelmoraTargets NAMESPACE Quelmora::
  DESTINATION "${QUELMORA_INSTALL_CMAKE_DIR}")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/QuelmoraConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/packaging/QuelmoraConfig.cmake"
  INSTALL_DESTINATION "${QUELMORA_INSTALL_CMAKE_DIR}")
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file("${CMAKE_BINARY_DIR}/packaging/QuelmoraConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_BINARY_DIR}/packaging/QuelmoraConfig.cmake"
  "${CMAKE_BINARY_DIR}/packaging/QuelmoraConfigVersion.cmake"
  DESTINATION "${QUELMORA_INSTALL_CMAKE_DIR}")

# The pkg-config file names the prefix, known only when installing: cmake
# --install --prefix may choose another one.
install(CODE "
  set(QUELMORA_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/quelmora.pc.in\")
  set(QUELMORA_PC_FILE \"${CMAKE_BINARY_DIR}/packaging/quelmora.pc\")
  set(QUELMORA_VERSION \"${PROJECT_VERSION}\")
  set(QUELMORA_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(QUELMORA_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(QUELMORA_PKGCONFIG_DIR \"${QUELMORA_INSTALL_PKGCONFIG_DIR}\")
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallPkgConfig.cmake")

if(QUELMORA_BUILD_PYTHON)
  # Under a prefix the dynamic linker does not search (~/.local, /opt/...),
  # the module finds libquelmora beside itself through its run path; in the
  # system's folders it needs none.
  set(library_dir "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
  if(NOT library_dir IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    file(RELATIVE_PATH to_library "/prefix/${QUELMORA_PYTHON_INSTALL_DIR}"
      "/prefix/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(quelmora_python PROPERTIES INSTALL_RPATH "$ORIGIN/${to_library}")
  endif()
  install(TARGETS quelmora_python LIBRARY DESTINATION "${QUELMORA_PYTHON_INSTALL_DIR}")
endif()
