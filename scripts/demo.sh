#!/usr/bin/env bash
# The main job with no hardware: zevra demo on the virtual module, in
# demo-out/ (logs, demo.svg).
set -euo pipefail
B=${1:-build}
mkdir -p demo-out
cd demo-out
"../$B/zevra" demo
