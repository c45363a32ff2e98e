#!/bin/sh
# Draws the program's icon at the sizes of the icon theme from its one
# scalable picture:
#
#     tools/draw_icons.sh
#
# writes resources/icons/NxN/qeladdress.png for N = 16, 24, 48, 64, 128, 256
# from resources/icons/qeladdress.svg. The 32 x 32 size is the program's own
# 16-colour window icon, resources/pictures/qel.png (tools/draw_pictures.py).
# Needs rsvg-convert (Debian package librsvg2-bin). The pictures are committed,
# so building needs neither.
set -e
cd "$(dirname "$0")/../resources/icons"
for n in 16 24 48 64 128 256; do
    mkdir -p "${n}x${n}"
    rsvg-convert -w "$n" -h "$n" qeladdress.svg -o "${n}x${n}/qeladdress.png"
done
