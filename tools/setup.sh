#!/bin/sh
# Installs what building and testing need on Debian 12: the Debian packages (with apt-get when
# running as root, otherwise it names the command to run) and the npm packages (npm ci).
set -eu
cd "$(dirname "$0")/.."

packages="cmake make g++ libboost1.81-dev nlohmann-json3-dev libgtest-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix nodejs npm chromium knxd knxd-tools
  iproute2 util-linux wine wine64 zip"

missing=""
for package in $packages; do
  case "$package" in
    # A Node.js installed outside Debian's packages (as on these machines) does as well.
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "setup: installing$missing"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
  else
    echo "setup: missing Debian packages:$missing" >&2
    echo "setup: install them with: sudo apt-get install$missing" >&2
    exit 1
  fi
fi

# npm ci only when the installed tree is missing or older than the lock file.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
