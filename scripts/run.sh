#!/usr/bin/env bash
# Installs what is missing, builds, prepares the working folder run/
# (catalogue, icon, Atlases) and opens the tool's window there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

mkdir -p run/Atlases
[ -f run/hip_main.dat ] || gunzip -c data/hip_main.dat.gz > run/hip_main.dat
[ -f run/icon.gif ] || cp data/icon.gif run/icon.gif
cd run
exec ../build/src/gui/orvane
