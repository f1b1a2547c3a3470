#!/usr/bin/env bash
# Installs what is missing, builds, prepares the working folder run/
# (catalogue, icon, Atlases) and starts the tool there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

mkdir -p run/Atlases
[ -f run/hip_main.dat ] || gunzip -c data/hip_main.dat.gz > run/hip_main.dat
cd run
exec ../build/src/cli/orvane-cli atlas --latitude 45 --from 0 --to 60000 --step 500 --magnitude 4.5 --neighbours 100
