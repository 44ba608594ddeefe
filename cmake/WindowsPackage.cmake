# The Windows build is shipped as a ZIP: tarnwick.exe, the manual as text, the README, the
# sample configuration and the sample board, all in one folder to unpack anywhere.
install(TARGETS tarnwick RUNTIME DESTINATION .)

configure_file(${PROJECT_SOURCE_DIR}/doc/tarnwick.1.in ${PROJECT_BINARY_DIR}/doc/tarnwick.1 @ONLY)
find_program(TARNWICK_GROFF groff)
set(manual_text ${PROJECT_BINARY_DIR}/doc/tarnwick.txt)
add_custom_command(OUTPUT ${manual_text}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${TARNWICK_GROFF} -DIN=${PROJECT_BINARY_DIR}/doc/tarnwick.1
          -DOUT=${manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/manual-text.cmake
  DEPENDS ${PROJECT_BINARY_DIR}/doc/tarnwick.1 ${PROJECT_SOURCE_DIR}/cmake/manual-text.cmake
  VERBATIM)
add_custom_target(tarnwick_manual_text ALL DEPENDS ${manual_text})
install(FILES ${manual_text} ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/examples/board/TARNWICK.CFG DESTINATION .)
if(NOT TARNWICK_GROFF)
  # Made without groff the text is rougher, so the page's source goes along with it.
  install(FILES ${PROJECT_BINARY_DIR}/doc/tarnwick.1 DESTINATION .)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/board DESTINATION examples
  FILES_MATCHING PATTERN TARNWICK.CFG PATTERN Files.bbs PATTERN board.log)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "duplicate upload checker for BBS file areas")
set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
