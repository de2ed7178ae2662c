#!/bin/bash
# Inline pictures (sixel, kitty) decoded by the tests' own decoders and compared pixel for pixel
# with vtxview --png of the same codes.
# Usage: pictures_e2e.sh path/to/vtxed
set -u
here=$(dirname "$0")
exec python3 "$here/picture_cases.py" "$(dirname "$(realpath "$1")")"
