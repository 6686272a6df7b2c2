#!/bin/sh
# Re-renders the committed PNG icons from their SVG sources:
#   icons/plumora32.png  32x32, 8-bit palette of at most 256 colours (with alpha)
#   icons/tray0.png, icons/tray1.png  16x16 RGBA
#   glyphs/1x/<name>.png  each toolbar glyph at its grid size (icons.h), RGBA:
#                         what the program shows at 1x without drawing the SVG
#   ../data/icons/plumora-<size>.png  the application icon for the desktop's
#                                     hicolor theme, RGBA, 16 to 256 pixels
# The SVGs are drawn with Qt's SVG renderer (tools/svg2png.cpp), the one the
# program itself uses, and ImageMagick reduces the application icon to a palette.
# Needs a C++ compiler, pkg-config with the Qt 6 Svg development files, and ImageMagick.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Qt wants a private runtime directory even when it only paints offscreen.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"

c++ -std=c++20 -O1 -fPIC -o "$work/svg2png" "$here/tools/svg2png.cpp" \
    $(pkg-config --cflags --libs Qt6Svg Qt6Gui)

"$work/svg2png" "$here/icons/plumora.svg" "$work/plumora32.png" 32
# PaletteAlpha keeps the partly transparent edge pixels in the palette's
# alpha table instead of cutting them to a one-bit mask. The quantiser blends
# the clear background with faint edge pixels; -fx makes it clear again.
convert "$work/plumora32.png" -colors 256 -channel A -fx 'u < 0.02 ? 0 : u' +channel \
    -type PaletteAlpha -strip "PNG:$here/icons/plumora32.png"

for i in 0 1; do
    "$work/svg2png" "$here/icons/tray$i.svg" "$here/icons/tray$i.png" 16
done
mkdir -p "$here/glyphs/1x"
# The grid sizes of the glyph table, {"name", size} in icons.h.
sed -n 's/^ *{"\([a-z]*\)", \([0-9]*\)},.*/\1 \2/p' "$here/icons.h" | while read -r name size; do
    "$work/svg2png" "$here/glyphs/$name.svg" "$here/glyphs/1x/$name.png" "$size"
done
for size in 16 22 24 32 48 64 128 256; do
    "$work/svg2png" "$here/icons/plumora.svg" "$here/../data/icons/plumora-$size.png" "$size"
done
echo "rendered: icons/plumora32.png icons/tray0.png icons/tray1.png glyphs/1x/*.png data/icons/plumora-*.png"
