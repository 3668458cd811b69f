#!/usr/bin/env bash
# Builds the colour emoji images embedded in the program, into the folder given (the build
# folder's): fetches the pinned Twemoji package from the npm registry (no install scripts run),
# checks it against its known hash, rasterises each SVG to a 72 x 72 RGBA PNG in parallel and
# writes them back to back into "imagens.bin", with "indice.txt" naming each image: its key, a
# TAB, its offset in the block, a TAB, its length, keys in byte order. "pacote.txt" holds the
# package's version, a TAB and its source repository as "owner/name", read from its metadata,
# for the credit the program shows.
# The graphics are Twemoji's, under CC BY 4.0.
set -euo pipefail

package="@discordapp/twemoji@16.0.1"
integrity="sha512-figLiBWzjS5cyrAjLaGjM8AAaowO3qvK8rg5bA2dElB4qsaPMvBVlFDMO2d3x+nC1igt7kgWH4dvNmvvUHUF8w=="
size=72

fail() {
  echo "twemoji_assets: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: $0 OUTPUT_FOLDER"
out=$1
for tool in npm node tar rsvg-convert; do
  command -v "$tool" >/dev/null ||
    fail "'$tool' is missing; scripts/install-deps installs it (rsvg-convert is in librsvg2-bin)"
done

mkdir -p "$out"
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack "$package" --ignore-scripts --silent >/dev/null) ||
  fail "could not fetch $package from the npm registry"
tarball=$(find "$work" -maxdepth 1 -name '*.tgz' -print -quit)
[ -n "$tarball" ] || fail "npm pack of $package left no package file"
got=sha512-$(node -e '
  const data = require("fs").readFileSync(process.argv[1]);
  process.stdout.write(require("crypto").createHash("sha512").update(data).digest("base64"));
' "$tarball")
[ "$got" = "$integrity" ] || fail "$package does not match its pinned hash (got $got)"

tar -xzf "$tarball" -C "$work" package/dist/svg package/package.json
node -e '
  const meta = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const url = typeof meta.repository === "string" ? meta.repository : meta.repository.url;
  const found = /([^/:]+)\/([^/]+?)(\.git)?$/.exec(url);
  if (!meta.version || !found) process.exit(1);
  process.stdout.write(meta.version + "\t" + found[1] + "/" + found[2]);
' "$work/package/package.json" >"$work/pacote.txt" ||
  fail "$package has no version or source repository in its metadata"
svg="$work/package/dist/svg"
png="$work/png"
mkdir "$png"
# Each SVG's name is its key already: code points in lower-case hexadecimal joined by "-".
find "$svg" -name '*.svg' -print0 |
  xargs -0 -n 64 -P "$(nproc)" sh -c '
    out=$1; shift
    for file; do
      name=$(basename "$file" .svg)
      rsvg-convert -w '"$size"' -h '"$size"' -f png -o "$out/$name.png" "$file" || exit 255
    done' rasterise "$png" ||
  fail "rsvg-convert could not rasterise every image"

count=$(find "$png" -name '*.png' | wc -l)
[ "$count" -gt 0 ] || fail "$package holds no images"

# Keys in byte order; each image starts where the previous one ends.
(cd "$png" && find . -name '*.png' -printf '%f\t%s\n') | sed 's/\.png\t/\t/' |
  LC_ALL=C sort -t "$(printf '\t')" -k1,1 |
  awk -F '\t' '{ printf "%s\t%d\t%d\n", $1, offset, $2; offset += $2 }' >"$work/indice.txt"
cut -f1 "$work/indice.txt" | sed "s|\$|.png|; s|^|$png/|" | tr '\n' '\0' | xargs -0 cat >"$work/imagens.bin"

mv "$work/imagens.bin" "$out/imagens.bin"
mv "$work/indice.txt" "$out/indice.txt"
mv "$work/pacote.txt" "$out/pacote.txt"
echo "twemoji_assets: $count images of $package, $(stat -c %s "$out/imagens.bin") bytes"
