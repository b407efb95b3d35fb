#!/usr/bin/env bash
# Gathers the built-in font files into .cache/fonts/ (ignored by git), where the fonts library's
# build embeds them from. Idempotent: when every file is present with its pinned checksum, it does
# nothing. Source Sans 3, Source Serif 4 and Inter come from npm packages at pinned versions;
# JetBrains Mono from the Debian package fonts-jetbrains-mono (installed by fonts.list).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
dest="$root/.cache/fonts"
downloads="$dest/downloads"

# name in .cache/fonts | source (npm package@version:path in its tarball, or deb:path) | sha256
files=(
  "SourceSans3-Regular.ttf|source-sans@3.52.0:package/TTF/SourceSans3-Regular.ttf|4644c81b86ec9caaa76b634889968ed3c4f4f52f054855933acc7c2b21e53b0f"
  "SourceSans3-Semibold.ttf|source-sans@3.52.0:package/TTF/SourceSans3-Semibold.ttf|a3f4f8dcf343a8f24dc61951de93f3ba1558b15cd250ba24af8a40e957081b7d"
  "SourceSans3-Bold.ttf|source-sans@3.52.0:package/TTF/SourceSans3-Bold.ttf|9214b9d95e4231c609802815c2646c98174e2102d0d37f88978a7f8e71006e6a"
  "SourceSans3-It.ttf|source-sans@3.52.0:package/TTF/SourceSans3-It.ttf|192afd78f0f54a3c69eaf02d43f4d9a821e9d6110e41d3d25d61a7385cd580e4"
  "SourceSerif4-Regular.ttf|source-serif@4.5.1:package/TTF/SourceSerif4-Regular.ttf|e5a4ee6a3d87bb9024796be390c6771e2a0eb1883dae25effaf57ca01668e24b"
  "SourceSerif4-It.ttf|source-serif@4.5.1:package/TTF/SourceSerif4-It.ttf|9d2950a8f1da66e21502c35d646a1d2148e79f9ea43fd2158cf02f5232e7f430"
  "SourceSerif4-Semibold.ttf|source-serif@4.5.1:package/TTF/SourceSerif4-Semibold.ttf|36db62940cb5728b12b1802476dc7fcf4c6c519a7bdd476ba23a4e555fc4655f"
  "SourceSerif4-Bold.ttf|source-serif@4.5.1:package/TTF/SourceSerif4-Bold.ttf|7cf4f4e1ad74f45058d5bc61716b82560442fbdcd9d3654d2dea96bf6c683d86"
  "SourceSerif4-BoldIt.ttf|source-serif@4.5.1:package/TTF/SourceSerif4-BoldIt.ttf|7b215b37f8873f5579f3f8d2ded3ca7c588e2f435cd996605ebfc5befe2cd5eb"
  "Inter-Regular.ttf|@expo-google-fonts/inter@0.4.2:package/400Regular/Inter_400Regular.ttf|a414b48aa577ef2c62ebb135341ddeef33ee26a4f5dc9f787f93c1aab08ebb50"
  "Inter-Medium.ttf|@expo-google-fonts/inter@0.4.2:package/500Medium/Inter_500Medium.ttf|f1738576525e86db1d5cf63a6c1b56e0a7e2a2898b499ac93db95f2e7a9f9cd5"
  "Inter-SemiBold.ttf|@expo-google-fonts/inter@0.4.2:package/600SemiBold/Inter_600SemiBold.ttf|f30e9d2574c3bec5144347ff965f9841c8f06857f0b7383000f8c9489a161841"
  "JetBrainsMono-Regular.ttf|deb:/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf|a3014fb90ae8ddfbdfc778de75f95b49a857947fde5335ab3f50b6d56eb517be"
)

sha_of() { sha256sum "$1" | cut -d' ' -f1; }

all_present() {
  local entry name sum
  for entry in "${files[@]}"; do
    IFS='|' read -r name _ sum <<<"$entry"
    [ -f "$dest/$name" ] && [ "$(sha_of "$dest/$name")" = "$sum" ] || return 1
  done
}
all_present && exit 0

command -v npm >/dev/null || { echo "fonts.sh: npm is needed to fetch the built-in fonts" >&2; exit 1; }
mkdir -p "$downloads"
rm -rf "$downloads"/fetch.*  # left by an interrupted run

# One unpacked tarball per package version, fetched once; npm checks the registry's integrity hash.
unpacked() {
  local package=$1 dir
  dir="$downloads/$(echo "$package" | tr '/@' '__')"
  if [ ! -d "$dir/package" ]; then
    local tmp
    tmp=$(mktemp -d "$downloads/fetch.XXXXXX")
    (cd "$tmp" && npm pack --silent "$package" >/dev/null)
    mkdir -p "$tmp/x"
    tar -xzf "$tmp"/*.tgz -C "$tmp/x"
    rm -rf "$dir"
    mv "$tmp/x" "$dir"
    rm -rf "$tmp"
  fi
  echo "$dir"
}

for entry in "${files[@]}"; do
  IFS='|' read -r name source sum <<<"$entry"
  if [ -f "$dest/$name" ] && [ "$(sha_of "$dest/$name")" = "$sum" ]; then continue; fi
  case $source in
    deb:*) from=${source#deb:} ;;
    *) package=${source%%:*}; from="$(unpacked "$package")/${source#*:}" ;;
  esac
  [ -f "$from" ] || { echo "fonts.sh: $from is missing" >&2; exit 1; }
  got=$(sha_of "$from")
  if [ "$got" != "$sum" ]; then
    echo "fonts.sh: $from has checksum $got, expected $sum" >&2
    exit 1
  fi
  cp "$from" "$dest/$name.tmp"
  mv "$dest/$name.tmp" "$dest/$name"
done
echo "fonts.sh: built-in fonts ready in $dest" >&2
