# SPDX-License-Identifier: Apache-2.0
# Shared by the install and uninstall scripts: the records of the last install,
# kept in the build folder (read by the uninstall target) and, unless
# QUELMORA_INSTALL_RECORD is off, under the prefix in share/quelmora (read by
# the uninstall.cmake installed beside them, for when the build folder is gone).
set(QUELMORA_INSTALLED_FILES_FILE "${QUELMORA_RECORDS_DIR}/install_files.txt")
set(QUELMORA_CREATED_FOLDERS_FILE "${QUELMORA_RECORDS_DIR}/install_created_folders.txt")
