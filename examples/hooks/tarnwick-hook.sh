#!/bin/sh
# Checks the uploads named, for a board host that runs a command on each upload as it
# arrives and reads the command's exit status (Synchronet, Mystic):
#
#     /srv/bbs/tarnwick-hook.sh %f
#
# tarnwick reads TARNWICK.CFG in the current folder, and a host runs its commands from a
# folder of its own, so this changes to the board's folder first: $TARNWICK_DIR, or else
# the folder that holds this script. Names given relative to the host's folder are made
# absolute before that. The screen's lines are dropped; standard error is the host's.
#
# Exit status, tarnwick's own: 0 no upload is listed already, 3 one is, 1 the check could
# not run (0 instead with HOOK_FAILURE ACCEPT in TARNWICK.CFG), 2 no upload was named.
here=$(pwd)
for upload in "$@"; do
  case $upload in
    /*) ;;
    *) upload=$here/$upload ;;
  esac
  set -- "$@" "$upload"
  shift
done
cd "${TARNWICK_DIR:-$(dirname "$0")}" || exit 1
exec "${TARNWICK:-tarnwick}" -F "$@" >/dev/null
