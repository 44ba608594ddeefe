#!/bin/sh
# WWIV's upload command on Linux: WWIV passes the upload's folder and its name apart, and
# judges the upload by whether its file is still there once the command has run. Enter
#
#     UPLOAD_CMD = /srv/bbs/wwiv-upload.sh %2 %3
#
# and set QUARANTINE in TARNWICK.CFG, so that a duplicate is moved out of the upload
# folder. The folder may end with a separator or not. The rest is tarnwick-hook.sh's,
# which must stand beside this script.
folder=$1
name=$2
case $folder in
  */) upload=$folder$name ;;
  *) upload=$folder/$name ;;
esac
exec "$(dirname "$0")/tarnwick-hook.sh" "$upload"
