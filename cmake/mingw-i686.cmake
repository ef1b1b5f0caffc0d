# Cross-building 32-bit Windows console programs with mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The posix-threads flavour has std::mutex and std::thread; fall back to
# the plain name where only that is installed.
find_program(KA_MINGW_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++ REQUIRED)
set(CMAKE_CXX_COMPILER ${KA_MINGW_CXX})
find_program(KA_MINGW_RC NAMES i686-w64-mingw32-windres)
if(KA_MINGW_RC)
  set(CMAKE_RC_COMPILER ${KA_MINGW_RC})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs that run from any folder: no compiler runtime DLLs beside them.
# Large-address-aware, so that on 64-bit Windows they may use 4 GB rather
# than 2.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--large-address-aware")
