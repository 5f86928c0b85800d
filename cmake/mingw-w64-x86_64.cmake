# Cross-build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
# The posix thread model is the one whose libstdc++ has std::thread and std::mutex; the
# programs link libgcc, libstdc++ and winpthread statically so that a bare .exe runs on a
# machine (or a Wine prefix) that has none of the toolchain's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(korvel_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvel_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${korvel_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${korvel_mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${korvel_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs and the build-time tools that are run on this machine go through Wine.
find_program(KORVEL_WINE NAMES wine wine64)
if(KORVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVEL_WINE})
endif()
