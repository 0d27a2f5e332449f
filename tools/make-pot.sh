#!/usr/bin/env bash
# Writes the catalogue template of the program's own texts (those passed to
# TranslateText) from the sources: make-pot.sh <source dir> <output .pot>.
set -euo pipefail
src=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$src"
# xgettext reads only literal arguments: unwrap QStringLiteral inside the call.
dirs=()
for d in core editor exchange shell legacy launcher; do [ -d "$d" ] && dirs+=("$d"); done
find "${dirs[@]}" \( -name '*.cpp' -o -name '*.h' \) | sort | while read -r f; do
  mkdir -p "$work/$(dirname "$f")"
  sed -e 's/TranslateText(QStringLiteral(/TranslateText(/g' "$f" > "$work/$f"
done
cd "$work"
find . -type f | sort | sed 's|^\./||' > files.txt
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=TranslateText --add-location=file \
  --package-name=Velmora --files-from=files.txt --output="$out.tmp"
mv "$out.tmp" "$out"
