# The unit tests of the cross build for Windows, run through CTest under wine (scripts/windows.sh
# builds them; the README's test command runs them). Included in place of the native tests'
# set-up: googletest is built from Debian's source (libgtest-dev ships it), and each test runs
# in a wine prefix of the build tree's own.
find_program(VORTELLAN_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT VORTELLAN_WINE64 OR NOT VORTELLAN_WINESERVER)
  message(FATAL_ERROR "The Windows tests run under wine64: install wine64 (scripts/windows.sh does)")
endif()
set(VORTELLAN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE VORTELLAN_STDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(VORTELLAN_STDCXX_DLL_DIR ${VORTELLAN_STDCXX_DLL} DIRECTORY)
set(VORTELLAN_MINGW_DLLS "Z:${VORTELLAN_STDCXX_DLL_DIR};Z:/usr/${VORTELLAN_MINGW_TRIPLE}/lib")
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine_run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# It names its targets GTest::gtest and GTest::gtest_main, as the installed package does.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# The tests that run on Windows. Left out, each for its one reason:
#   game_check, picture_tool: the authors' tools stay Linux-only (ICU, libimagequant, SDL2_image)
#   hand_off_crash: kills forked children; the Windows one is tests/windows/hand_off_kill_test.sh
#   fly_loop: runs POSIX shell scripts as the fly command; the Windows command is tested by
#     tests/windows/seam_test.cpp
#   os_device_watch: inotify and device files; the Windows watch is tested by seam_test.cpp
#   hand_off_fault, os_replace: a file size limit (RLIMIT_FSIZE), the umask and permission bits
#   include_seam, module_state: read the native build's sources and symbol tables
#   window_host_*, web_host: the window and web hosts' tests, with the window host's own
set(VORTELLAN_WINDOWS_TESTS
  bios_keyboard briefing_files briefing buttons command_line ctrl_break demo_data dos_files
  drawing exit_chain far_blocks font_compiler font frontend_flow fuzz_replay game_directory
  hand_off_report hand_off headless_host heap_at_end heap_guard heap_limits heap
  input_state interface_colours keyboard_handler message_boxes mouse_driver object_list
  pcx_decode pcx_loader pcx_shapes random_scripts recording runtime screen_pages scroll_layer
  stale_hand_off toolkit_looks video_ram window_stack word_split)

file(GLOB TEST_SUPPORT CONFIGURE_DEPENDS tests/support/*.cpp)
add_library(vortellan_test_support STATIC ${TEST_SUPPORT})
target_link_libraries(vortellan_test_support PUBLIC vortellan_headless_host GTest::gtest)
# The seam's Windows side has tests of its own, in tests/windows/, and a program they run.
add_executable(show_words tests/windows/show_words.cpp)
target_link_options(show_words PRIVATE -static -municode)
set(windows_seam_test_SOURCE tests/windows/seam_test.cpp)
foreach(name ${VORTELLAN_WINDOWS_TESTS} windows_seam)
  set(name ${name}_test)
  if(NOT ${name}_SOURCE)
    set(${name}_SOURCE tests/${name}.cpp)
  endif()
  add_executable(${name} ${${name}_SOURCE})
  target_link_libraries(${name} PRIVATE vortellan_test_support GTest::gtest_main)
  # Paths as Windows names them: wine's drive Z: is the build machine's root.
  target_compile_definitions(${name} PRIVATE
    VORTELLAN_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}" VORTELLAN_BINARY_DIR="Z:${CMAKE_BINARY_DIR}")
  # The C++ runtime linked in, so a test needs no DLL beside it.
  target_link_options(${name} PRIVATE -static)
  if(name STREQUAL "headless_host_test")
    target_link_libraries(${name} PRIVATE PkgConfig::PNG)  # it reads the shots back
  endif()
  if(name STREQUAL "windows_seam_test")
    # The program its command tests run.
    add_dependencies(${name} show_words)
    target_compile_definitions(${name} PRIVATE VORTELLAN_SHOW_WORDS="Z:${CMAKE_BINARY_DIR}/show_words.exe")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 ENVIRONMENT "VORTELLAN_SOURCE_DIR=Z:${CMAKE_SOURCE_DIR}")
endforeach()

# Whole runs of vortellan-headless.exe under wine: the hand-off against the Linux build's bytes
# (the source tree's build/, where the README's test command makes it), killed at random
# moments of its writes, and the recordings of tests/recordings/ replayed by it and by
# vortellan.exe against the Linux build's results. They run in the unit tests' wine prefix.
foreach(name hand_off_bytes_test hand_off_kill_test wine_replay_test)
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/${name}.sh ${CMAKE_BINARY_DIR}
    ${CMAKE_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endforeach()
# Its window host runs in the prefix of the tests that open windows, one of them at a time.
set_tests_properties(wine_replay_test PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK wine_user
  ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-programs")
