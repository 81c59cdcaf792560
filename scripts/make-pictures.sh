#!/usr/bin/env bash
# Regenerates the program's pictures under resources/pictures from the drawings in this script
# and the hand-drawn tool-bar pictures in resources/pictures/src/ (*.xpm pixel by pixel at 16 x 16,
# *@2x.mvg as drawings at 32 x 32). Needs ImageMagick 6 and the fonts of fonts-dejavu-core and
# fonts-wqy-microhei. The results are committed; the build does not run this script.
set -euo pipefail
cd "$(dirname "$0")/../resources/pictures"

im=/usr/bin/convert # the real ImageMagick, whatever stands first on PATH
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
chinese=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
for f in "$im" "$bold" "$chinese"; do
  [ -e "$f" ] || { echo "Missing $f" >&2; exit 1; }
done
# PNG files without time stamps, so that a rerun changes no byte.
png=(-strip -define png:exclude-chunks=date,time)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p toolbar icon about

# Tool-bar pictures: 16 x 16 from the hand-drawn src/<name>.xpm, and 32 x 32 for a screen at
# twice the scale from the drawing src/<name>@2x.mvg (QIcon takes <name>@2x.png beside
# <name>.png by itself). Each has its disabled look: the dark parts of the picture in grey, over a
# white copy one (logical) pixel down and right, as flat tool buttons showed it.
disabled() { # <picture> <size> <offset> <output>
  "$im" "$1" -alpha on -fx "a > 0.5 && intensity < 0.7 ? 1 : 0" -alpha off "$work/mask.png"
  "$im" -size "$2x$2" xc:'#808080' "$work/mask.png" -compose CopyOpacity -composite "$work/grey.png"
  "$im" -size "$2x$2" xc:white "$work/mask.png" -compose CopyOpacity -composite "$work/white.png"
  "$im" -size "$2x$2" xc:none "$work/white.png" -geometry "+$3+$3" -compose over -composite \
    "$work/grey.png" -geometry +0+0 -composite "${png[@]}" "PNG32:$4"
}
for xpm in src/*.xpm; do
  name=$(basename "$xpm" .xpm)
  "$im" "$xpm" "${png[@]}" "PNG32:toolbar/$name.png"
  disabled "toolbar/$name.png" 16 1 "toolbar/$name-disabled.png"
  "$im" -background none "mvg:src/$name@2x.mvg" "${png[@]}" "PNG32:toolbar/$name@2x.png"
  disabled "toolbar/$name@2x.png" 32 2 "toolbar/$name-disabled@2x.png"
done

# The program icon: a kestrel seen from below on a blue tile. Drawn at 256 x 256, scaled down.
wing_right="M 138,84 C 170,74 206,76 240,118 C 210,108 182,110 148,132 Z"
wing_left="M 118,84 C 86,74 50,76 16,118 C 46,108 74,110 108,132 Z"
body="M 128,54 C 144,54 150,70 148,92 C 147,118 142,138 140,150 L 152,208 C 138,214 118,214 104,208
      L 116,150 C 114,138 109,118 108,92 C 106,70 112,54 128,54 Z"
"$im" -size 256x256 radial-gradient:'#4A9BE8'-'#103A72' \
  \( -size 256x256 xc:none -fill white -draw "roundrectangle 8,8 247,247 52,52" \) \
  -alpha off -compose CopyOpacity -composite -compose over -stroke none -fill white \
  -draw "path '$wing_right'" -draw "path '$wing_left'" -draw "path '$body'" \
  -fill '#F0A030' -draw "path 'M 128,52 L 136,60 L 128,70 L 120,60 Z'" \
  -fill '#103A72' -draw "circle 121,64 121,61" -draw "circle 135,64 135,61" \
  "${png[@]}" PNG32:icon/kestrune-256.png
for size in 128 64 48 32 16; do
  "$im" icon/kestrune-256.png -filter Lanczos -resize "${size}x$size" "${png[@]}" "PNG32:icon/kestrune-$size.png"
done

# The about box: the maker's logo (66 x 46) and the credit banner (188 x 18), baseline JPEG.
jpeg=(-strip -interlace none -quality 92 -sampling-factor 2x2)
"$im" -size 66x46 gradient:'#FFFFFF'-'#DCE8F5' \
  \( icon/kestrune-256.png -resize 30x30 \) -geometry +18+1 -compose over -composite \
  -font "$bold" -pointsize 9 -fill '#103A72' -gravity south -annotate +0+2 'OSTVEL' \
  "${jpeg[@]}" about/logo.jpg
"$im" -size 188x18 gradient:'#FFFFFF'-'#C8DCF0' \
  -font "$chinese" -pointsize 10 -fill '#103A72' -gravity center -annotate +0+0 'Ostvel 工作室出品 · www.example.com' \
  "${jpeg[@]}" about/banner.jpg

echo "Pictures written to $(pwd)"
