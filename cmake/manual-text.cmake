# Renders the manual page as plain text with CR LF line ends, for the Windows ZIP.
#   cmake -DGROFF=<groff or empty> -DIN=<tarnwick.1> -DOUT=<tarnwick.txt> -P manual-text.cmake
# Without groff the text is made from the source directly: the requests are dropped and the
# font and character escapes undone, which reads well enough for a page of this kind.
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${IN} OUTPUT_VARIABLE text
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "groff could not render ${IN}")
  endif()
else()
  file(STRINGS ${IN} lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\.(SH|SS) +(.*)$")
      string(APPEND text "\n${CMAKE_MATCH_2}\n")
    elseif(line MATCHES "^\\.(PP|LP|P|TP|IP|sp|br)( |$)")
      string(APPEND text "\n")
    elseif(line MATCHES "^\\.(B|I|BR|IR|RB|RI|BI|IB) +(.*)$")
      string(REPLACE "\"" "" words "${CMAKE_MATCH_2}")
      string(APPEND text "${words}\n")
    elseif(line MATCHES "^[.']")
      # any other request: layout only
    else()
      string(APPEND text "${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\\\\f[BIRP]" "" text "${text}")
  string(REPLACE "\\-" "-" text "${text}")
  string(REPLACE "\\e" "\\" text "${text}")
  string(REPLACE "\\&" "" text "${text}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
