# SPDX-License-Identifier: Apache-2.0
# Runs while installing: writes quelmora.pc for the prefix being installed to
# and installs it into the prefix's pkg-config folder.
string(REGEX MATCH "[\r\n]" line_break "${CMAKE_INSTALL_PREFIX}")
if(line_break)
  message(FATAL_ERROR "The install prefix holds a line break; a pkg-config file cannot name it.")
endif()
if(CMAKE_INSTALL_PREFIX MATCHES "[$][{]")
  message(FATAL_ERROR "The install prefix holds \"\${\"; pkg-config would read a variable there.")
endif()
# pkg-config hands its flags to a shell: a blank, a quote or a backslash of
# the path takes a backslash, which pkg-config keeps.
string(REGEX REPLACE "([ \t\"'\\\\])" "\\\\\\1" QUELMORA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
configure_file("${QUELMORA_PC_TEMPLATE}" "${QUELMORA_PC_FILE}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUELMORA_PKGCONFIG_DIR}" TYPE FILE
  FILES "${QUELMORA_PC_FILE}")
