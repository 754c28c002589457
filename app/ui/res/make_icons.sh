#!/usr/bin/env bash
# Draws the main window's icons (32x32, alpha) with ImageMagick. The PNGs are
# committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
S="-size 32x32 xc:none -strokewidth 2"
ink=#303030

# a white page with a folded corner
page=(-fill white -stroke $ink -draw "path 'M 6,2 L 20,2 L 26,8 L 26,30 L 6,30 Z'" -draw "path 'M 20,2 L 20,8 L 26,8'")
draw() { local name=$1; shift; convert $S "$@" "PNG32:$name.png"; }

draw cmd_32953 "${page[@]}" -stroke '#1a8a1a' -strokewidth 4 -draw "line 20,18 20,30" -draw "line 14,24 26,24"
draw cmd_57601 -fill '#e8b830' -stroke $ink -draw "path 'M 2,8 L 12,8 L 14,11 L 28,11 L 28,28 L 2,28 Z'" \
  -fill '#f6d160' -draw "path 'M 2,28 L 7,16 L 31,16 L 28,28 Z'"
draw cmd_32801 -fill '#2f5fb0' -stroke $ink -draw "roundrectangle 3,3 29,29 3,3" -fill white -draw "rectangle 8,4 24,13" \
  -fill '#c8c8c8' -draw "rectangle 9,19 23,28" -fill $ink -stroke none -draw "rectangle 18,6 21,11"
cp cmd_32801.png cmd_32839.png
draw cmd_32937 "${page[@]}" -stroke '#c03020' -strokewidth 3 -draw "line 12,19 28,19" -fill '#c03020' -stroke none \
  -draw "polygon 31,19 24,13 24,25"
draw cmd_33020 -stroke '#6a4a20' -strokewidth 4 -draw "line 4,28 18,14" -fill '#f0c020' -stroke '#a07000' -strokewidth 1 \
  -draw "polygon 23,2 25,8 31,9 26,13 28,19 23,15 18,19 20,13 15,9 21,8"
draw cmd_33127 -fill none -stroke '#1f7fb0' -strokewidth 3 -draw "path 'M 2,12 Q 9,6 16,12 T 30,12'" \
  -draw "path 'M 2,20 Q 9,14 16,20 T 30,20'" -draw "path 'M 2,28 Q 9,22 16,28 T 30,28'"
draw cmd_32980 "${page[@]}" -stroke '#2f5fb0' -strokewidth 2 -draw "line 10,12 22,12" -draw "line 10,17 22,17" \
  -draw "line 10,22 18,22" -fill '#d03030' -stroke none -draw "polygon 18,22 30,28 18,32"
draw cmd_57643 -fill none -stroke '#2f5fb0' -strokewidth 4 -draw "path 'M 10,10 L 18,10 A 9,9 0 0 1 18,28 L 8,28'" \
  -fill '#2f5fb0' -stroke none -draw "polygon 1,10 11,2 11,18"
draw cmd_293 -fill '#e0e0e0' -stroke $ink -draw "rectangle 3,3 19,21" -fill white -draw "rectangle 11,10 28,28" \
  -fill '#1a8a1a' -stroke none -draw "polygon 19,13 19,25 26,19"
draw cmd_294 -fill none -stroke '#1a8a1a' -strokewidth 4 -draw "arc 5,5 27,27 120,420" -fill '#1a8a1a' -stroke none \
  -draw "polygon 2,14 12,14 6,23"
draw cmd_32861 -fill white -stroke $ink -draw "polygon 6,2 6,26 12,20 17,30 21,28 16,18 24,18"
draw cmd_33074 -fill '#f0c020' -stroke $ink -draw "polygon 6,22 22,4 28,10 10,28" -fill '#f0a0a0' -draw "polygon 22,4 25,1 31,7 28,10" \
  -fill $ink -draw "polygon 6,22 10,28 3,30"
draw cmd_32898 -fill '#f0d060' -stroke $ink -draw "polygon 2,22 22,2 30,10 10,30" -stroke $ink -strokewidth 1 \
  -draw "line 7,17 10,20" -draw "line 11,13 13,15" -draw "line 15,9 18,12" -draw "line 19,5 21,7"
draw cmd_32910 -fill 'rgba(80,140,230,0.25)' -stroke $ink -strokewidth 2 -draw "stroke-dasharray 4 3 rectangle 4,6 28,26"
zoom=(-fill 'rgba(200,230,255,0.8)' -stroke $ink -strokewidth 3 -draw "circle 13,13 13,3" -strokewidth 5 -draw "line 20,20 29,29")
draw cmd_32859 "${zoom[@]}" -strokewidth 3 -stroke '#1a8a1a' -draw "line 8,13 18,13" -draw "line 13,8 13,18"
draw cmd_32863 "${zoom[@]}" -strokewidth 3 -stroke '#c03020' -draw "line 8,13 18,13"
draw cmd_280 -stroke $ink -fill '#9ad0f0' -draw "polygon 2,22 16,28 30,22 16,16" -fill '#8fd08f' -draw "polygon 2,16 16,22 30,16 16,10" \
  -fill '#f0c070' -draw "polygon 2,10 16,16 30,10 16,4"
draw cmd_313 -fill '#8fc06f' -stroke $ink -draw "polygon 1,28 11,10 17,20 22,14 31,28" -fill '#c03020' -stroke none \
  -draw "polygon 20,2 30,7 20,12" -stroke '#c03020' -strokewidth 2 -draw "line 14,7 22,7"
draw cmd_33093 -fill '#e8e0c0' -stroke $ink -draw "rectangle 2,4 30,28" -fill none -stroke '#1f7fb0' -strokewidth 3 \
  -draw "path 'M 6,6 Q 10,16 16,14 T 26,26'"
draw cmd_33072 -fill '#8fc06f' -stroke $ink -draw "polygon 2,22 12,8 18,16 22,11 30,22 16,30" -fill '#6a9a50' -draw "polygon 2,22 16,30 16,26" \
  -fill white -stroke none -draw "polygon 12,8 10,11 14,11"
draw cmd_33103 -fill '#e0e0e0' -stroke $ink -draw "rectangle 10,10 22,22" -stroke '#2f5fb0' -strokewidth 3 \
  -draw "line 3,3 10,10" -draw "line 29,29 22,22" -fill '#2f5fb0' -stroke none -draw "polygon 2,2 10,2 2,10" -draw "polygon 30,30 22,30 30,22"
arc() { arcargs=(-fill none -stroke '#2f5fb0' -strokewidth 3 -draw "arc 5,5 27,27 $1"); }
arc 180,450
draw cmd_33120 "${arcargs[@]}" -fill '#2f5fb0' -stroke none -draw "polygon 0,14 10,14 5,21" -fill '#909090' -draw "rectangle 12,12 20,20"
arc 90,360
draw cmd_33119 "${arcargs[@]}" -fill '#2f5fb0' -stroke none -draw "polygon 22,14 32,14 27,21" -fill '#909090' -draw "rectangle 12,12 20,20"
draw cmd_33121 -stroke '#c03020' -strokewidth 1 -draw "stroke-dasharray 3 2 line 16,1 16,31" -fill '#2f5fb0' -stroke $ink \
  -draw "polygon 13,6 13,26 3,26" -fill '#9ab8e8' -draw "polygon 19,6 19,26 29,26"
draw cmd_33122 -stroke '#c03020' -strokewidth 1 -draw "stroke-dasharray 3 2 line 1,16 31,16" -fill '#2f5fb0' -stroke $ink \
  -draw "polygon 6,13 26,13 26,3" -fill '#9ab8e8' -draw "polygon 6,19 26,19 26,29"
draw cmd_33123 -stroke '#c03020' -strokewidth 1 -draw "stroke-dasharray 3 2 line 16,1 16,31" -draw "stroke-dasharray 3 2 line 1,16 31,16" \
  -fill '#2f5fb0' -stroke $ink -draw "polygon 3,3 13,13 3,13" -fill '#9ab8e8' -draw "polygon 29,29 19,19 29,19"
draw cmd_33101 -fill '#9ad0f0' -stroke $ink -draw "circle 16,16 16,2" -fill none -stroke '#1f6f90' -strokewidth 1 \
  -draw "ellipse 16,16 6,14 0,360" -draw "line 2,16 30,16" -draw "line 4,9 28,9" -draw "line 4,23 28,23" -draw "line 16,2 16,30"
# The program's icon: a mountain under a sun.
convert -size 64x64 xc:none -fill '#3070c0' -draw "roundrectangle 1,1 62,62 10,10" -fill '#f8d040' -draw "circle 46,18 46,10" \
  -fill '#5a8a40' -stroke '#203020' -strokewidth 2 -draw "polygon 4,56 24,20 34,36 42,28 60,56" \
  -fill white -stroke none -draw "polygon 24,20 19,29 24,27 29,29" PNG32:app_128.png
