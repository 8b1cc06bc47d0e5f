# Shared by the install scripts: the build's own records of the last install,
# which the uninstall target reads. CMake's install_manifest.txt is not one of
# them: cpack installs into its staging folder through the same rules and
# overwrites that file, so after making a package the uninstall would forget
# the real install. Installs made by cpack are not recorded.
set(QUELMORA_INSTALLED_FILES_FILE "${QUELMORA_RECORDS_DIR}/install_files.txt")
set(QUELMORA_CREATED_FOLDERS_FILE "${QUELMORA_RECORDS_DIR}/install_created_folders.txt")
string(FIND "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" "/_CPack_Packages/" staging)
if(staging EQUAL -1)
  set(QUELMORA_PACKAGING OFF)
else()
  set(QUELMORA_PACKAGING ON)
endif()
