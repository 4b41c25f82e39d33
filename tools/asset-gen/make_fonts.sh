#!/usr/bin/env bash
# Rebuilds content/assets/fonts from the openly licensed font packages.
# The npm packages ship one WOFF2 file per script subset; Qt reads TrueType,
# so each subset is unpacked, the Latin one keeps the family's own name and
# the Cyrillic one is renamed "<Family> Cyrillic" so the theme can list it as
# the first fallback (variable fonts cannot be merged into one file).
# Needs: npm, woff2 (woff2_decompress), fonttools, fonts-inter-variable.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/content/assets/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

unpack() {  # package -> folder
  local pkg="$1" dir="$2"
  npm pack --silent "$pkg" >/dev/null
  mkdir -p "$dir"
  tar xzf ./*.tgz -C "$dir"
  rm -f ./*.tgz
}

woff_to_ttf() {  # src.woff2 dest.ttf [new family name]
  local src="$1" dest="$2" family="${3:-}"
  cp "$src" tmp.woff2
  woff2_decompress tmp.woff2 >/dev/null
  if [ -n "$family" ]; then
    /usr/bin/python3 - "$family" <<'PY'
import sys
from fontTools.ttLib import TTFont
f = TTFont("tmp.ttf")
fam = sys.argv[1]
for rec in f["name"].names:
    if rec.nameID in (1, 16):
        rec.string = fam
    elif rec.nameID in (4,):
        rec.string = fam
    elif rec.nameID == 6:
        rec.string = fam.replace(" ", "")
f.save("tmp.ttf")
PY
  fi
  mv tmp.ttf "$dest"
  rm -f tmp.woff2
}

unpack @fontsource-variable/cormorant-garamond cg
unpack @fontsource-variable/manrope mr
unpack @fontsource-variable/alegreya al
unpack @fontsource-variable/cinzel ci
unpack @fontsource/forum fo

woff_to_ttf cg/package/files/cormorant-garamond-latin-wght-normal.woff2 "$out/CormorantGaramond-Variable.ttf"
woff_to_ttf cg/package/files/cormorant-garamond-cyrillic-wght-normal.woff2 "$out/CormorantGaramond-Cyrillic-Variable.ttf" "Cormorant Garamond Cyrillic"
woff_to_ttf cg/package/files/cormorant-garamond-latin-wght-italic.woff2 "$out/CormorantGaramond-Italic-Variable.ttf"
woff_to_ttf cg/package/files/cormorant-garamond-cyrillic-wght-italic.woff2 "$out/CormorantGaramond-Cyrillic-Italic-Variable.ttf" "Cormorant Garamond Cyrillic"
woff_to_ttf mr/package/files/manrope-latin-wght-normal.woff2 "$out/Manrope-Variable.ttf"
woff_to_ttf mr/package/files/manrope-cyrillic-wght-normal.woff2 "$out/Manrope-Cyrillic-Variable.ttf" "Manrope Cyrillic"
woff_to_ttf al/package/files/alegreya-latin-wght-normal.woff2 "$out/Alegreya-Variable.ttf"
woff_to_ttf al/package/files/alegreya-cyrillic-wght-normal.woff2 "$out/Alegreya-Cyrillic-Variable.ttf" "Alegreya Cyrillic"
woff_to_ttf ci/package/files/cinzel-latin-wght-normal.woff2 "$out/Cinzel-Variable.ttf"
# Forum has one weight, so its subsets merge into one file.
woff_to_ttf fo/package/files/forum-latin-400-normal.woff2 forum-latin.ttf
woff_to_ttf fo/package/files/forum-cyrillic-400-normal.woff2 forum-cyr.ttf
pyftmerge forum-latin.ttf forum-cyr.ttf >/dev/null 2>&1
mv merged.ttf "$out/Forum-Regular.ttf"
cp /usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf "$out/Inter-Variable.ttf"
cp /usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf "$out/Inter-Italic-Variable.ttf"
cp cg/package/LICENSE "$out/LICENSE-CormorantGaramond.txt"
cp mr/package/LICENSE "$out/LICENSE-Manrope.txt"
cp al/package/LICENSE "$out/LICENSE-Alegreya.txt"
cp ci/package/LICENSE "$out/LICENSE-Cinzel.txt"
cp fo/package/LICENSE "$out/LICENSE-Forum.txt"
cp /usr/share/doc/fonts-inter-variable/copyright "$out/LICENSE-Inter.txt"
ls -la "$out"
