# The Windows build is shipped as a ZIP: tarnwick.exe, the manual as text, the README, the
# sample configuration and the sample board, at the top of the ZIP with no folder around
# them, so that it unpacks where the README says. Every text file in it has CR LF ends.
install(TARGETS tarnwick RUNTIME DESTINATION .)

configure_file(${PROJECT_SOURCE_DIR}/doc/tarnwick.1.in ${PROJECT_BINARY_DIR}/doc/tarnwick.1 @ONLY)
find_program(TARNWICK_GROFF groff)
set(zip_text ${PROJECT_BINARY_DIR}/zip)
set(manual_text ${zip_text}/tarnwick.txt)
add_custom_command(OUTPUT ${manual_text}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${TARNWICK_GROFF} -DIN=${PROJECT_BINARY_DIR}/doc/tarnwick.1
          -DOUT=${manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/manual-text.cmake
  DEPENDS ${PROJECT_BINARY_DIR}/doc/tarnwick.1 ${PROJECT_SOURCE_DIR}/cmake/manual-text.cmake
  VERBATIM)
set(zip_texts ${manual_text})

# crlf_copy(FROM TO): TO, below the ZIP's text folder, is FROM with CR LF line ends.
function(crlf_copy from to)
  add_custom_command(OUTPUT ${zip_text}/${to}
    COMMAND ${CMAKE_COMMAND} -DIN=${from} -DOUT=${zip_text}/${to}
            -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${from} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake VERBATIM)
  set(zip_texts ${zip_texts} ${zip_text}/${to} PARENT_SCOPE)
endfunction()

crlf_copy(${PROJECT_SOURCE_DIR}/README.md README.md)
crlf_copy(${PROJECT_SOURCE_DIR}/examples/board/TARNWICK.CFG TARNWICK.CFG)
file(GLOB_RECURSE board_files RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/examples/board/TARNWICK.CFG
     ${PROJECT_SOURCE_DIR}/examples/board/*Files.bbs ${PROJECT_SOURCE_DIR}/examples/board/board.log)
foreach(file IN LISTS board_files)
  crlf_copy(${PROJECT_SOURCE_DIR}/${file} ${file})
endforeach()
if(NOT TARNWICK_GROFF)
  # Made without groff the text is rougher, so the page's source goes along with it.
  crlf_copy(${PROJECT_BINARY_DIR}/doc/tarnwick.1 tarnwick.1)
endif()
add_custom_target(tarnwick_zip_text ALL DEPENDS ${zip_texts})

install(FILES ${manual_text} ${zip_text}/README.md ${zip_text}/TARNWICK.CFG DESTINATION .)
if(NOT TARNWICK_GROFF)
  install(FILES ${zip_text}/tarnwick.1 DESTINATION .)
endif()
install(DIRECTORY ${zip_text}/examples/board DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "duplicate upload checker for BBS file areas")
set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
