#!/bin/bash
# vtxed on a pseudo-terminal answering as a sixel, a kitty, a text-only and a silent terminal:
# the preview's pictures decoded and compared with vtxview --png of the same codes.
# Usage: picture_terminal_e2e.sh path/to/vtxed
set -u
here=$(dirname "$0")
exec python3 "$here/picture_terminal.py" "$(dirname "$(realpath "$1")")"
