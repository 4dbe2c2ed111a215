# What `cmake --install` puts where (GNUInstallDirs, so CMAKE_INSTALL_PREFIX and DESTDIR count),
# and the Debian package CPack makes of it (cpack -G DEB).
include(GNUInstallDirs)

# The icon, drawn by the same code the window host sets on its window.
add_executable(make_icon tools/make_icon.cpp hosts/sdl/window_icon.cpp)
target_include_directories(make_icon PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(make_icon PRIVATE PkgConfig::PNG)
set(ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(ICON_FILES)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND ICON_FILES ${ICON_DIR}/${size}x${size}/apps/vortellan.png)
endforeach()
add_custom_command(OUTPUT ${ICON_FILES}
  COMMAND make_icon ${ICON_DIR}
  DEPENDS make_icon
  COMMENT "Drawing the icon at every size")
add_custom_target(icons ALL DEPENDS ${ICON_FILES})
# The web page's icons (its manifest's 192 and 512 px), kept in the source tree since the web
# build has no PNG writer; draw them again with: cmake --build build --target web_icons
add_custom_target(web_icons
  COMMAND make_icon --size 192 ${CMAKE_SOURCE_DIR}/hosts/web/site/icon-192.png
  COMMAND make_icon --size 512 ${CMAKE_SOURCE_DIR}/hosts/web/site/icon-512.png
  DEPENDS make_icon
  COMMENT "Drawing the web page's icons")

# The AppStream entry carries the release from project() and the day it was made, and the
# screenshots of docs/ where the project's pages publish them (software centres take a web
# address only).
set(VORTELLAN_RELEASE_DATE 2026-12-22)
set(VORTELLAN_SCREENSHOTS_URL "https://vortellan.org/docs" CACHE STRING
    "Where docs/ is published, for the AppStream entry's screenshots")
configure_file(desktop/vortellan.metainfo.xml.in ${GEN_DIR}/org.vortellan.Vortellan.metainfo.xml @ONLY)

# Every program where games go, as the package is a game: the two hosts, and the authors'
# tools where this build has them.
install(TARGETS vortellan vortellan-headless RUNTIME DESTINATION ${VORTELLAN_INSTALL_GAMESDIR})
foreach(program vortellan-check vortellan-pcx)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${VORTELLAN_INSTALL_GAMESDIR})
  endif()
endforeach()
file(GLOB DEMO_GAME_FILES CONFIGURE_DEPENDS data/*.pcx data/*.txt)
install(FILES ${DEMO_GAME_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/vortellan/demo)
# Man pages and the changelog compressed as Debian keeps them: gzip -9, no name or time inside,
# so the same source gives the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
file(GLOB MAN_PAGES CONFIGURE_DEPENDS man/*.6)
set(COMPRESSED_DOCS)
foreach(source ${MAN_PAGES} ${CMAKE_SOURCE_DIR}/packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source} VERBATIM)
  list(APPEND COMPRESSED_DOCS ${compressed})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${COMPRESSED_DOCS})
list(FILTER COMPRESSED_DOCS INCLUDE REGEX "\\.6\\.gz$")
install(FILES ${COMPRESSED_DOCS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/compressed/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES desktop/vortellan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GEN_DIR}/org.vortellan.Vortellan.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# docs/ beside the README, so that its links hold.
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME vortellan)
set(CPACK_PACKAGE_VENDOR "The VORTELLAN developers")
# The maintainer's address has the form Debian asks for; the project has no mail of its own.
set(CPACK_PACKAGE_CONTACT "The VORTELLAN developers <developers@vortellan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menus and briefings of a flight simulator of the Pacific air war")
# One string: CPack joins a list with semicolons, which the package would show.
set(CPACK_PACKAGE_DESCRIPTION "VORTELLAN runs the menus, the mission choice and the briefings of a DOS\n\
flight simulator of the Pacific air war on an emulated PC of its own, in a\n\
desktop window (vortellan) or driven by a script with no window\n\
(vortellan-headless). A demo game directory is included, and two tools for\n\
authors of game directories (vortellan-check, vortellan-pcx).")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from what the programs are linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
