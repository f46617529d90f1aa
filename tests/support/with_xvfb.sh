#!/usr/bin/env bash
# Runs a command (a test program that needs a display) with an X server of its own:
#   tests/support/with_xvfb.sh [--size WIDTHxHEIGHT] COMMAND [ARGS...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/zfx_xvfb.XXXXXX")"
exit_commands=()
at_exit() { exit_commands=("$1" "${exit_commands[@]}"); }
trap 'for c in "${exit_commands[@]}"; do eval "$c" || true; done; rm -rf "$work"' EXIT
source "$here/xvfb.bash"
size=1024x768
if [ "${1:-}" = --size ]; then size="$2"; shift 2; fi
start_xvfb "$size"
status=0
"$@" || status=$?
exit "$status"
