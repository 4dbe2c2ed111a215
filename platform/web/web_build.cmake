# The web build, configured with emcmake into its own directory (scripts/web.sh): the system,
# the emulated PC and the web host compiled to WebAssembly, and the site in build-web/site/.
# Nothing is fetched: no emscripten ports, the page itself is the host's window.
set(WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)

# The data generators run at build time under node, on the real files (emcmake's emulator
# line carries an option that newer node refuses, so the plain node is named here).
find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
foreach(tool font_compiler palette_compiler)
  target_link_options(${tool} PRIVATE -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
  set_target_properties(${tool} PROPERTIES CROSSCOMPILING_EMULATOR ${NODE_EXECUTABLE})
endforeach()
set_target_properties(font_sheet PROPERTIES EXCLUDE_FROM_ALL TRUE)

# Exceptions carry pc::Halt back to pc::Run, as in the other builds.
set(WEB_COMPILE_OPTIONS -fexceptions -Os)

file(GLOB WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
# Screenshots are the desktop hosts' business; the page has none and no libpng.
list(FILTER WEB_PLATFORM_SOURCES EXCLUDE REGEX ".*/png_writer\\.cpp$")
file(GLOB WEB_SYSTEM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/support/*.cpp ${CMAKE_SOURCE_DIR}/graphics/*.cpp ${CMAKE_SOURCE_DIR}/input/*.cpp
  ${CMAKE_SOURCE_DIR}/toolkit/*.cpp ${CMAKE_SOURCE_DIR}/frontend/*.cpp)
# The window host's pieces that are not SDL's: the key translation (SDL's key numbers are
# only names here, from emscripten's own SDL headers), held keys, the mouse feed, the change
# watch and the picture's layout.
set(WEB_SHARED_HOST_SOURCES
  ${CMAKE_SOURCE_DIR}/platform/sdl/key_translation.cpp ${CMAKE_SOURCE_DIR}/platform/sdl/held_keys.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdl/mouse_feed.cpp ${CMAKE_SOURCE_DIR}/platform/sdl/change_watch.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdl/picture_layout.cpp)

set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${SITE_DIR})
add_executable(vortellan_web
  ${WEB_PLATFORM_SOURCES} ${WEB_SYSTEM_SOURCES} ${WEB_SHARED_HOST_SOURCES}
  ${WEB_DIR}/web_host.cpp ${WEB_DIR}/main.cpp
  ${GEN_DIR}/builtin_font.inc ${GEN_DIR}/default_palette.inc)
target_include_directories(vortellan_web PRIVATE ${CMAKE_SOURCE_DIR} ${GEN_DIR})
target_compile_options(vortellan_web PRIVATE ${WEB_COMPILE_OPTIONS})

# The demo game directory, packed into the site and unpacked into memory as /demo.
file(GLOB DEMO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.pcx ${CMAKE_SOURCE_DIR}/data/*.txt)
set(PRELOAD_OPTIONS)
foreach(file ${DEMO_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND PRELOAD_OPTIONS "SHELL:--preload-file ${file}@/demo/${name}")
endforeach()

set(PAGE_LIBRARY ${WEB_DIR}/page_library.js)
target_link_options(vortellan_web PRIVATE
  -fexceptions -Os --no-entry
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sALLOW_MEMORY_GROWTH=1
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "SHELL:-sASYNCIFY_IMPORTS=['web_page_yield','web_page_wait']"
  "SHELL:-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','FS']"
  "SHELL:--js-library ${PAGE_LIBRARY}"
  ${PRELOAD_OPTIONS})
set_target_properties(vortellan_web PROPERTIES
  OUTPUT_NAME vortellan
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
  LINK_DEPENDS "${PAGE_LIBRARY};${DEMO_FILES}")

# The page itself.
foreach(page index.html page.js)
  configure_file(${WEB_DIR}/site/${page} ${SITE_DIR}/${page} COPYONLY)
endforeach()
