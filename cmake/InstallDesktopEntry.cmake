# SPDX-License-Identifier: Apache-2.0
# Runs while installing: writes the menu entry for the program's installed
# path and installs it into share/applications of the prefix.
#
# In the entry's Exec key the path stands in double quotes, inside which ",
# `, $ and \ take a backslash; the key's value then doubles every backslash,
# and a % is written %%. Line breaks cannot be quoted at all.
string(REGEX MATCH "[\r\n]" line_break "${QUELMORA_INSTALLED_EXECUTABLE}")
if(line_break)
  message(FATAL_ERROR "The install path holds a line break; a menu entry cannot name it.")
endif()
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${QUELMORA_INSTALLED_EXECUTABLE}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(QUELMORA_DESKTOP_EXEC "\"${exec}\"")
configure_file("${QUELMORA_DESKTOP_TEMPLATE}" "${QUELMORA_DESKTOP_FILE}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
  FILES "${QUELMORA_DESKTOP_FILE}")
