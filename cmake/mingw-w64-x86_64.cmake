# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads, so that the
# C++ thread library is there), everything linked statically into the program.
# TAVO_WINDOWS_PREFIX: where scripts/install-deps.sh windows installed SDL2, libpng and
# googletest (default: build-windows-deps/prefix beside this folder).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

if(NOT TAVO_WINDOWS_PREFIX)
  get_filename_component(TAVO_WINDOWS_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps/prefix
                         ABSOLUTE)
endif()
set(TAVO_WINDOWS_PREFIX ${TAVO_WINDOWS_PREFIX} CACHE PATH "Where the Windows libraries are")
set(CMAKE_FIND_ROOT_PATH ${TAVO_WINDOWS_PREFIX} /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config finds the Linux libraries unless it is told where the Windows ones are.
set(ENV{PKG_CONFIG_LIBDIR} ${TAVO_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${triplet}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

# One program with no DLLs beside it: the C and C++ runtimes and the thread library inside.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests and the tools they build run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
