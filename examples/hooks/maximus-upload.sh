#!/bin/sh
# The upload check of a Maximus running on Linux, which judges an upload by whether its
# file is still there once the check has run: set QUARANTINE in TARNWICK.CFG, so that a
# duplicate is moved out of the upload folder. Takes the upload as Maximus names it: its
# full path as one argument, or its folder and its name as two. The rest is
# tarnwick-hook.sh's, which must stand beside this script.
if [ "$#" -ge 2 ]; then
  exec "$(dirname "$0")/wwiv-upload.sh" "$1" "$2"
fi
exec "$(dirname "$0")/tarnwick-hook.sh" "$1"
