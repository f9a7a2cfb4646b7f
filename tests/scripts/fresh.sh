#!/usr/bin/env bash
# Removes what an earlier run of a test left, then runs the test:
#   fresh.sh FILE... -- COMMAND [ARG...]
# Tests start new drawings with --new-drawing, which refuses a file that is
# already there.
set -eu
while [ $# -gt 0 ] && [ "$1" != "--" ]; do rm -rf -- "$1"; shift; done
[ $# -gt 0 ] && shift
exec "$@"
