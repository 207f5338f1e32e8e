#!/usr/bin/env bash
# Speaks the strabismus self-test's prompts in Mandarin at build time, into the package's content:
#
#     StrabismusSpeech.sh <out folder>
#
# One WAV clip (22050 Hz, mono, 16 bit) per name the test looks a clip up by: the get-ready sentence, the
# four end prompts, and the step numbers 0 to 12 spoken as Chinese numerals. espeak-ng's Mandarin voice,
# a little slower than its default (165 words a minute), evened out by sox with a short silence after each clip.
set -euo pipefail

out="$1/Sounds"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

speak() {  # <clip name> <sentence>
  espeak-ng -v cmn -s 165 -w "$tmp/raw.wav" "$2"
  sox -D "$tmp/raw.wav" -r 22050 -c 1 -b 16 "$tmp/even.wav" gain -n -3 pad 0 0.15
  mv "$tmp/even.wav" "$out/$1.wav"
}

speak "SS_请做好准备" "请做好准备，保持头部不动，眼睛看着目标"
speak "左眼斜视方向结束" "左眼斜视方向结束"
speak "右眼斜视方向结束" "右眼斜视方向结束"
speak "左眼斜视程度结束" "左眼斜视程度结束"
speak "右眼斜视程度结束" "右眼斜视程度结束"
numerals=(零 一 二 三 四 五 六 七 八 九 十 十一 十二)
for i in "${!numerals[@]}"; do
  speak "$i" "${numerals[$i]}"
done
