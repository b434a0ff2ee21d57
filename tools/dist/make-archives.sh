#!/bin/sh
# Packs the two downloads from the built executables: dist/knxlab-windows-x64.zip and
# dist/knxlab-linux-x64.tar.gz, each with its README and the example projects.
#   tools/dist/make-archives.sh [LINUX_BUILD [WINDOWS_BUILD [DIST]]]
set -eu
cd "$(dirname "$0")/../.."
linux_build=${1:-build}
windows_build=${2:-build-windows}
dist=${3:-dist}
for file in "$linux_build/knxlab" "$windows_build/knxlab.exe"; do
  [ -f "$file" ] || { echo "dist: $file is missing (make build windows)" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
node --import tsx tools/dist/write-examples.ts "$stage/examples"

windows="$stage/knxlab-windows-x64"
linux="$stage/knxlab-linux-x64"
mkdir -p "$windows/przyklady" "$linux/przyklady"
cp "$windows_build/knxlab.exe" "$windows/"
cp "$linux_build/knxlab" "$linux/"
cp "$stage"/examples/*.mfknx "$windows/przyklady/"
cp "$stage"/examples/*.mfknx "$linux/przyklady/"
# Notepad and every Windows editor read CRLF lines; the UTF-8 mark makes old Notepad see UTF-8.
printf '\357\273\277' > "$windows/README.txt"
sed 's/$/\r/' tools/dist/README-windows.txt >> "$windows/README.txt"
cp tools/dist/README-linux.txt "$linux/README.txt"

mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
rm -f "$dist/knxlab-windows-x64.zip" "$dist/knxlab-linux-x64.tar.gz"
# The Windows archive holds the files at its top, as Explorer's "Extract all" expects.
(cd "$windows" && zip -q -X -r "$dist/knxlab-windows-x64.zip" .)
tar -C "$stage" --owner=0 --group=0 -czf "$dist/knxlab-linux-x64.tar.gz" knxlab-linux-x64
echo "dist: $dist/knxlab-windows-x64.zip $dist/knxlab-linux-x64.tar.gz"
