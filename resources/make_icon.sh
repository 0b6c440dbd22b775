#!/bin/sh
# Draws icon 1 (32 x 32, 16 colours, transparent): two white axes with light-grey borders
# crossing near the lower-left corner and a red curve rising towards the upper right.
# Run it from anywhere after changing the picture; it rewrites plotrax.png beside itself.
# plotrax.svg is the same picture for the larger icons: change both together.
set -e
here=$(dirname "$0")
convert -size 32x32 xc:none +antialias \
  -fill '#C0C0C0' -stroke none \
  -draw 'rectangle 3,1 6,29' \
  -draw 'rectangle 2,25 30,28' \
  -fill white \
  -draw 'rectangle 4,1 5,29' \
  -draw 'rectangle 2,26 30,27' \
  -fill none -stroke '#FF0000' -strokewidth 2 \
  -draw 'polyline 8,23 12,22 16,20 19,17 22,13 25,9 27,6 29,3' \
  -strip -colors 16 -define png:bit-depth=4 -define png:color-type=3 \
  "PNG8:$here/plotrax.png"
