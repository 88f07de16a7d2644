# Before anything is installed: which of the folders the install rules name (and the folders
# above them) exist already. A folder the install makes is one that did not exist, or that the
# earlier installation made.
set(zk_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
# The desktop entries name the programs by the prefix, and the folders above it are counted up
# to "/". "--prefix /" comes here empty: the root folder, which the uninstaller's rule below
# refuses, staged or not.
set(zk_checked "${zk_root}")
if(CMAKE_INSTALL_PREFIX STREQUAL "")
  set(zk_checked "/")
elseif(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
  message(FATAL_ERROR "${CMAKE_INSTALL_PREFIX}: the prefix is not an absolute path: nothing was installed")
endif()
# CMake's list of the installed files would cut such a path in two, or read its brackets and
# backslashes as its own, and End could not list them.
if(zk_root MATCHES "[][;\\]")
  message(FATAL_ERROR "${zk_root}: a prefix with ';', '[', ']' or '\\' cannot be listed in the installation's manifest: nothing was installed")
endif()
# End writes the marker with the build's own manifest reader: without it, nothing is installed.
if(NOT EXISTS "${ZK_MERGE_MANIFEST}")
  message(FATAL_ERROR "${ZK_MERGE_MANIFEST} is not built, and without it the installation's marker cannot be written: nothing was installed")
endif()
# What is installed can always be uninstalled: the uninstaller's own rule says where it cannot.
execute_process(COMMAND "${ZK_MERGE_MANIFEST}" --check-prefix "${zk_checked}" ERROR_VARIABLE zk_refusal RESULT_VARIABLE zk_status)
if(NOT zk_status EQUAL 0)
  string(STRIP "${zk_refusal}" zk_refusal)
  message(FATAL_ERROR "${zk_refusal}: nothing was installed")
endif()
file(GLOB_RECURSE zk_scripts "${ZK_BUILD_DIR}/cmake_install.cmake")
set(zk_candidates)
foreach(zk_script IN LISTS zk_scripts)
  file(STRINGS "${zk_script}" zk_lines REGEX "DESTINATION \"\\\${CMAKE_INSTALL_PREFIX}/")
  foreach(zk_line IN LISTS zk_lines)
    string(REGEX MATCH "DESTINATION \"\\\${CMAKE_INSTALL_PREFIX}/([^\"]+)\"" zk_match "${zk_line}")
    set(zk_folder "${CMAKE_MATCH_1}")
    while(zk_folder)
      list(APPEND zk_candidates "${zk_folder}")
      get_filename_component(zk_folder "${zk_folder}" DIRECTORY)
    endwhile()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES zk_candidates)

# In a staging folder (DESTDIR) a folder of the system the package goes to counts as well.
set(ZK_FOLDERS_BEFORE)
foreach(zk_folder IN LISTS zk_candidates)
  if(IS_DIRECTORY "${zk_root}/${zk_folder}" OR IS_DIRECTORY "${CMAKE_INSTALL_PREFIX}/${zk_folder}")
    list(APPEND ZK_FOLDERS_BEFORE "${zk_folder}")
  endif()
endforeach()

# End reads the earlier manifest and replaces the marker, but never a folder.
set(zk_marker "${zk_root}/${ZK_MARKER}")
if(IS_DIRECTORY "${zk_marker}" AND NOT IS_SYMLINK "${zk_marker}")
  message(FATAL_ERROR "${zk_marker} is a folder where the installation's marker belongs: nothing was installed")
endif()

# The folders above the prefix that the install makes (none are known in a staging folder),
# counted on the prefix as the system finds it: "x/./p" and "x/y/../p" are x/p.
set(ZK_ABOVE 0)
if("$ENV{DESTDIR}" STREQUAL "")
  cmake_path(SET zk_folder NORMALIZE "${CMAKE_INSTALL_PREFIX}")
  get_filename_component(zk_folder "${zk_folder}" DIRECTORY)
  while(NOT IS_DIRECTORY "${zk_folder}")
    math(EXPR ZK_ABOVE "${ZK_ABOVE} + 1")
    get_filename_component(zk_folder "${zk_folder}" DIRECTORY)
  endwhile()
endif()
