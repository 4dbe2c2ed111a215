# The web build, configured with emcmake into its own directory (scripts/web.sh): the web host
# on the libraries every build defines, compiled to WebAssembly, and the site in build-web/site/.
# Nothing is fetched: no emscripten ports, the page itself is the host's window.
set(WEB_DIR ${CMAKE_SOURCE_DIR}/hosts/web)

set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${SITE_DIR})
# The checker's file and picture checks come along, so the page reports a bad picture before
# it starts (its briefing checks need ICU, which the web build does not have).
# (tools/check/web/ is the page's entry to them; the hosts stay side by side, none including the
# tools.)
# The recordings, their replays and the problem report come along too, their digests and
# pictures made by the browser (page_sha256.cpp, page_png.cpp) in place of nettle and libpng.
add_executable(vortellan_web ${WEB_DIR}/web_host.cpp ${WEB_DIR}/main.cpp ${WEB_DIR}/problem_report.cpp
  ${WEB_DIR}/page_sha256.cpp ${WEB_DIR}/page_png.cpp ${CMAKE_SOURCE_DIR}/hosts/common/content_hash.cpp
  ${CMAKE_SOURCE_DIR}/hosts/common/recorder.cpp ${CMAKE_SOURCE_DIR}/hosts/common/replayed_run.cpp
  ${CMAKE_SOURCE_DIR}/tools/check/web/page_check.cpp ${CMAKE_SOURCE_DIR}/tools/check/game_directory.cpp
  ${CMAKE_SOURCE_DIR}/tools/check/picture_check.cpp ${CMAKE_SOURCE_DIR}/tools/check/findings.cpp)
target_link_libraries(vortellan_web PRIVATE vortellan_host_common vortellan_key_translation)

# The demo game directory, packed into the site and unpacked into memory as /demo.
file(GLOB DEMO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.pcx ${CMAKE_SOURCE_DIR}/data/*.txt)
set(PRELOAD_OPTIONS)
foreach(file ${DEMO_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND PRELOAD_OPTIONS "SHELL:--preload-file ${file}@/demo/${name}")
endforeach()

set(PAGE_LIBRARY ${WEB_DIR}/page_library.js)
target_link_options(vortellan_web PRIVATE
  --no-entry
  # emmalloc: a smaller allocator than dlmalloc for the few allocations a run makes.
  -sMALLOC=emmalloc
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sALLOW_MEMORY_GROWTH=1
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "SHELL:-sASYNCIFY_IMPORTS=['web_page_yield','web_page_wait','web_page_sha256']"
  # Code that never waits for the page needs none of Asyncify's unwinding, which would otherwise
  # go into every function that can meet an exception (the exceptions' invoke_* calls count as
  # calls that may wait): the checks, the script's parsing, the report's plain text; the C++
  # library's strings, containers, smart pointers and file system (which call no code of ours
  # that waits: the library's std::function, which does, is kept), and the files of the PC and
  # of the OS seam below them, which never call the host. A third of the program's code.
  "SHELL:-sASYNCIFY_REMOVE=['web_check','check::*','headless::(anonymous namespace)::*','headless::CheckScript*','headless::OptionsFor*','hosts::ListingText*','pc::EndReport*','web_host::(anonymous namespace)::VersionText*','std::__2::__fs::*','std::__2::basic_string*','std::__2::vector*','std::__2::__split_buffer*','std::__2::__vector_base*','std::__2::allocator*','std::__2::unique_ptr*','std::__2::__tree*','std::__2::map*','std::__2::deque*','std::__2::__deque_base*','std::__2::to_string*','std::__2::system_error*','std::__2::shared_ptr*','std::__2::__shared_ptr*','std::__2::pair*','std::__2::__sort*','std::__2::__insertion_sort*','void.std::__2::__sort*','std::__2::basic_string_view*','std::__2::__throw*','std::__2::__do_message*','std::__2::error_code*','std::__2::optional*','std::__2::__optional*','std::__2::array*','std::__2::__compressed_pair*','pc::os::*','pc::DosFiles::*']"
  "SHELL:-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','FS']"
  "SHELL:--js-library ${PAGE_LIBRARY}"
  ${PRELOAD_OPTIONS})

# The page itself: the manifest and the icons that make it installable, as they stand; its code
# and the zip archives of export and import, minified below.
set(PAGE_FILES index.html manifest.webmanifest icon-192.png icon-512.png)
foreach(page ${PAGE_FILES})
  configure_file(${WEB_DIR}/site/${page} ${SITE_DIR}/${page} COPYONLY)
endforeach()
set(PAGE_SCRIPTS page.js zip.js)

# Every script the page loads goes out minified (a third less to send, gzipped or not): the
# program's own glue as emscripten wrote it, and the page's. Top-level names are kept, as the
# scripts share them (Module, Zip). Debian's terser finds its modules with Debian's node path.
find_program(TERSER_EXECUTABLE terser REQUIRED)
set(MINIFY ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${TERSER_EXECUTABLE} --compress --mangle)
add_custom_command(TARGET vortellan_web POST_BUILD
  COMMAND ${MINIFY} --output ${SITE_DIR}/vortellan.min.js -- ${SITE_DIR}/vortellan.js
  COMMAND ${CMAKE_COMMAND} -E rename ${SITE_DIR}/vortellan.min.js ${SITE_DIR}/vortellan.js
  COMMENT "Minifying the site's scripts")
foreach(script ${PAGE_SCRIPTS})
  add_custom_command(TARGET vortellan_web POST_BUILD
    COMMAND ${MINIFY} --output ${SITE_DIR}/${script} -- ${WEB_DIR}/site/${script})
endforeach()

# The service worker last, stamped with the version of everything else in the site (and left
# as written: its version line is read back by the page's test).
add_custom_command(TARGET vortellan_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${SITE_DIR} -DSW_TEMPLATE=${WEB_DIR}/site/sw.js
    -P ${WEB_DIR}/stamp_site.cmake
  COMMENT "Stamping the site's version into its service worker")
# A change to any page file links again, and so minifies and stamps a new version.
list(TRANSFORM PAGE_FILES PREPEND ${WEB_DIR}/site/ OUTPUT_VARIABLE PAGE_SOURCES)
list(TRANSFORM PAGE_SCRIPTS PREPEND ${WEB_DIR}/site/ OUTPUT_VARIABLE PAGE_SCRIPT_SOURCES)
list(APPEND PAGE_SOURCES ${PAGE_SCRIPT_SOURCES})
set_target_properties(vortellan_web PROPERTIES
  OUTPUT_NAME vortellan
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
  LINK_DEPENDS "${PAGE_LIBRARY};${DEMO_FILES};${WEB_DIR}/site/sw.js;${PAGE_SOURCES}")
