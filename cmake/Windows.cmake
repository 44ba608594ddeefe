# What the Windows build adds when it is cross-compiled: the wine runner that ctest and
# the test discovery use as the emulator.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TARNWICK_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
  find_program(TARNWICK_WINESERVER NAMES wineserver PATHS /usr/lib/wine /usr/lib64/wine)
  if(TARNWICK_WINE AND TARNWICK_WINESERVER)
    set(TARNWICK_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                   GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)
  else()
    message(WARNING "wine not found: the Windows tests can be built but not run here")
  endif()
endif()
