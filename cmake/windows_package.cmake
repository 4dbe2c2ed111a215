# What the Windows build makes besides the programs: their resources (the icon and the version
# information), the zip to unpack anywhere and the installer, and the tests that run them under
# wine. Made from build-windows/ by scripts/windows.sh.

# The icon, drawn by the code that draws the installed ones (make_icon, built for this machine).
set(VORTELLAN_ICO ${GEN_DIR}/vortellan.ico)
add_custom_command(OUTPUT ${VORTELLAN_ICO}
  COMMAND make_icon --ico ${VORTELLAN_ICO}
  DEPENDS make_icon
  COMMENT "Drawing the Windows icon")

# Both programs: the icon and version information as resources, and every library linked in
# (libstdc++, winpthread, SDL2, libpng, zlib), so the folder needs no DLL.
foreach(program vortellan vortellan-headless)
  set(VORTELLAN_RC_NAME ${program})
  set(VORTELLAN_RC_FILE ${program}.exe)
  if(program STREQUAL "vortellan")
    set(VORTELLAN_RC_DESCRIPTION "VORTELLAN")
  else()
    set(VORTELLAN_RC_DESCRIPTION "VORTELLAN, run from a script")
  endif()
  set(rc ${GEN_DIR}/${program}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${VORTELLAN_ICO})
  target_sources(${program} PRIVATE ${rc})
  target_link_options(${program} PRIVATE -static $<$<CONFIG:Release,MinSizeRel>:-s>)
endforeach()
# A GUI program: no console window opens with it (its messages go to a log, and to the console
# it was started from).
set_target_properties(vortellan PROPERTIES WIN32_EXECUTABLE ON)

# The folder that is zipped and installed: the programs, the demo game directory in data\, and
# the two texts with Windows' line ends.
set(VORTELLAN_PACKAGE vortellan-${PROJECT_VERSION})
set(VORTELLAN_STAGE ${CMAKE_BINARY_DIR}/stage/${VORTELLAN_PACKAGE})
set(VORTELLAN_DOCS ${CMAKE_BINARY_DIR}/windows-docs)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in ${VORTELLAN_DOCS}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
string(REPLACE "\r\n" "\n" license "${license}")
string(REPLACE "\n" "\r\n" license "${license}")
file(WRITE ${VORTELLAN_DOCS}/LICENSE.txt "${license}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(GLOB VORTELLAN_DEMO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.pcx ${CMAKE_SOURCE_DIR}/data/*.txt)

set(VORTELLAN_ZIP ${CMAKE_BINARY_DIR}/${VORTELLAN_PACKAGE}-windows-x64.zip)
find_program(VORTELLAN_ZIP_PROGRAM zip REQUIRED)
add_custom_command(OUTPUT ${VORTELLAN_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/stage ${VORTELLAN_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORTELLAN_STAGE}/data
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vortellan> $<TARGET_FILE:vortellan-headless>
          ${VORTELLAN_DOCS}/README.txt ${VORTELLAN_DOCS}/LICENSE.txt ${VORTELLAN_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${VORTELLAN_DEMO_FILES} ${VORTELLAN_STAGE}/data
  # -X: no Unix owners or extra times, which Windows has no use for.
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/stage
          ${VORTELLAN_ZIP_PROGRAM} -q -9 -X -r ${VORTELLAN_ZIP} ${VORTELLAN_PACKAGE}
  DEPENDS vortellan vortellan-headless ${VORTELLAN_DEMO_FILES} ${VORTELLAN_DOCS}/README.txt
          ${VORTELLAN_DOCS}/LICENSE.txt
  COMMENT "Zipping ${VORTELLAN_PACKAGE}-windows-x64.zip")
add_custom_target(windows_zip ALL DEPENDS ${VORTELLAN_ZIP})

# The installer puts the same files in place, each by name, and its uninstaller removes exactly
# those: the lists are written together from one list of files.
set(install_list "")
set(uninstall_list "")
foreach(file vortellan.exe vortellan-headless.exe README.txt LICENSE.txt)
  string(APPEND install_list "File \"${VORTELLAN_STAGE}/${file}\"\n")
  string(APPEND uninstall_list "Delete \"$INSTDIR\\${file}\"\n")
endforeach()
string(APPEND install_list "SetOutPath \"$INSTDIR\\data\"\n")
foreach(path ${VORTELLAN_DEMO_FILES})
  get_filename_component(file ${path} NAME)
  string(APPEND install_list "File \"${VORTELLAN_STAGE}/data/${file}\"\n")
  string(APPEND uninstall_list "Delete \"$INSTDIR\\data\\${file}\"\n")
endforeach()
string(APPEND install_list "SetOutPath \"$INSTDIR\"\n")
set(VORTELLAN_INSTALL_LIST ${CMAKE_BINARY_DIR}/installer/install_files.nsh)
set(VORTELLAN_UNINSTALL_LIST ${CMAKE_BINARY_DIR}/installer/uninstall_files.nsh)
file(WRITE ${VORTELLAN_INSTALL_LIST} "${install_list}")
file(WRITE ${VORTELLAN_UNINSTALL_LIST} "${uninstall_list}")
set(VORTELLAN_SETUP ${CMAKE_BINARY_DIR}/${VORTELLAN_PACKAGE}-setup.exe)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi.in ${CMAKE_BINARY_DIR}/installer/installer.nsi
  @ONLY)
find_program(VORTELLAN_MAKENSIS makensis REQUIRED)
add_custom_command(OUTPUT ${VORTELLAN_SETUP}
  COMMAND ${VORTELLAN_MAKENSIS} -V2 ${CMAKE_BINARY_DIR}/installer/installer.nsi
  DEPENDS ${VORTELLAN_ZIP} ${CMAKE_BINARY_DIR}/installer/installer.nsi ${VORTELLAN_ICO}
  COMMENT "Making ${VORTELLAN_PACKAGE}-setup.exe")
add_custom_target(windows_installer ALL DEPENDS ${VORTELLAN_SETUP})

# The tests that run the zip's and the installer's programs under wine: one prefix for the run
# (apart from the unit tests' one, which they may use meanwhile), made afresh first, and one
# test at a time in it, as they share its user's folder.
enable_testing()
add_test(NAME wine_prefix COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/wine_prefix.sh ${CMAKE_BINARY_DIR}
  ${CMAKE_SOURCE_DIR})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 600 RESOURCE_LOCK wine_user
  ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-programs")
# By name: tests/windows/ holds the OS seam's tests too, registered with the unit tests.
foreach(name windows_zip_test wine_window_test wine_installer_test)
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/${name}.sh ${CMAKE_BINARY_DIR}
    ${CMAKE_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK wine_user TIMEOUT 900
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-programs")
endforeach()
