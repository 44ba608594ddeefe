# Copies a text file with CR LF line ends, for the Windows ZIP (Notepad of older Windows
# shows a file of LF ends as one line). Lines already ended by CR LF keep their ends.
#   cmake -DIN=<file> -DOUT=<file> -P crlf.cmake
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
