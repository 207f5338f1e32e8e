#!/usr/bin/env bash
# Makes the trainings' tutorial pictures and videos at build time:
#
#     TutorialMedia.sh <picture tool> <picture folder> <video folder> <work folder> <regular font> <bold font> <ffmpeg>
#
# The picture tool draws each training's picture and its video's slides and names each slide's narration;
# espeak-ng speaks the narrations in Mandarin and ffmpeg shows each slide for as long as it is spoken (at
# least 4 s, with 0.6 s of quiet after it) at 5 frames a second, H.264 and AAC in MP4 with the index in front
# so that it streams. Small and few frames: the build stays fast.
set -euo pipefail

tool=$1 pictures=$2 videos=$3 work=$4 regular=$5 bold=$6 ffmpeg=$7
for program in espeak-ng "$ffmpeg"; do
  if ! command -v "$program" >/dev/null; then
    echo "TutorialMedia.sh: $program is missing; install it with scripts/setup.sh" >&2
    exit 1
  fi
done
ffprobe=$(dirname "$(command -v "$ffmpeg")")/ffprobe

rm -rf "$work"
mkdir -p "$work" "$pictures" "$videos"
"$tool" "$pictures" "$work" "$regular" "$bold" > "$work/slides.tsv"

while IFS=$'\t' read -r training number narration; do
  base="$work/${training}_${number}"
  espeak-ng -v cmn -s 210 -w "$base.wav" "$narration" < /dev/null
  spoken=$("$ffprobe" -v error -show_entries format=duration -of csv=p=0 "$base.wav")
  seconds=$(awk -v s="$spoken" 'BEGIN { d = s + 0.6; if (d < 4) d = 4; printf "%.2f", d }')
  "$ffmpeg" -nostdin -loglevel error -y -loop 1 -framerate 5 -t "$seconds" -i "$base.png" -i "$base.wav" \
    -filter_complex "[1:a]apad,aresample=22050[a]" -map 0:v -map "[a]" -t "$seconds" \
    -c:v libx264 -preset veryfast -tune stillimage -pix_fmt yuv420p -r 5 \
    -c:a aac -b:a 48k -ac 1 "$base.mp4"
  echo "file '$base.mp4'" >> "$work/${training}.list"
done < "$work/slides.tsv"

for list in "$work"/*.list; do
  training=$(basename "$list" .list)
  "$ffmpeg" -nostdin -loglevel error -y -f concat -safe 0 -i "$list" -c copy -movflags +faststart \
    "$videos/$training.mp4"
done
