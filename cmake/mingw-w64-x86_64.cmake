# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, so
# std::thread and std::mutex work): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORTELLAN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORTELLAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORTELLAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORTELLAN_MINGW_TRIPLE}-windres)
# Libraries and headers come from the cross root and from the dependency cache the build script
# passes in CMAKE_PREFIX_PATH; programs (the font compiler's kind) from the build machine.
# The cache is a root of its own, so the libraries its pkg-config files name are found there.
set(CMAKE_FIND_ROOT_PATH /usr/${VORTELLAN_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
# pkg-config reads only the cache's files, never the machine's own Linux ones, on every
# configure (cmake re-runs itself without the build script's environment).
if(CMAKE_PREFIX_PATH)
  list(GET CMAKE_PREFIX_PATH 0 VORTELLAN_DEPS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${VORTELLAN_DEPS_PREFIX}/lib/pkgconfig")
  unset(ENV{PKG_CONFIG_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run through wine; the build script gives it a prefix of its own under the build tree.
find_program(VORTELLAN_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VORTELLAN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORTELLAN_WINE64})
endif()
