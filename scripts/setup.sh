#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, if missing,
# and any further packages named as arguments (the checks' tools).
set -euo pipefail

# libpixman-1-dev: pixman's separable-convolution filter does the Lanczos-3
# resampling of imported reference images. liberfa-dev: ERFA's space motion
# and long-term precession for the rigorous star positions. python3: a test runs the Python
# reader of docs/file-formats.md on a search's sidecar.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libpixman-1-dev liberfa-dev
  qt6-svg-dev
  libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3
  parallel
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
