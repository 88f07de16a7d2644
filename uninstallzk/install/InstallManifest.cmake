# The install manifest: `cmake --install` records in the installation's marker every file (with
# its SHA-256), link and folder it made, with the version tag, so that the uninstaller removes
# only those, and a file only while it is unchanged.
# Begin goes before every other install rule, End after them. An install(CODE) rule that makes
# files installs them with file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/..."): so they are
# listed, and Begin finds the folder among those the install may make.
set(ZK_MANIFEST_SCRIPTS ${CMAKE_CURRENT_LIST_DIR})

function(zk_install_manifest_begin)
  install(CODE "set(ZK_BUILD_DIR \"${CMAKE_BINARY_DIR}\")\nset(ZK_MARKER \"${ZK_INSTALL_DATA_DIR}/.zentrik-installation\")\nset(ZK_MERGE_MANIFEST \"$<TARGET_FILE:zk-merge-manifest>\")")
  install(SCRIPT ${ZK_MANIFEST_SCRIPTS}/ManifestBegin.cmake)
endfunction()

function(zk_install_manifest_end)
  file(READ ${CMAKE_SOURCE_DIR}/zentrik/workspace/Version.h header)
  string(REGEX MATCH "kVersionMajor = ([0-9]+)" major "${header}")
  set(major ${CMAKE_MATCH_1})
  string(REGEX MATCH "kVersionMinor = ([0-9]+)" minor "${header}")
  set(minor ${CMAKE_MATCH_1})
  install(CODE "set(ZK_VERSION_TAG V${major}${minor})")
  install(SCRIPT ${ZK_MANIFEST_SCRIPTS}/ManifestEnd.cmake)
endfunction()
