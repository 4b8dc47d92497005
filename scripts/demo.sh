#!/usr/bin/env bash
# The main job. Until the API layer exists it runs the example generator and
# shows what it wrote.
set -euo pipefail
B=${1:-build}
mkdir -p demo-out
cd demo-out
"../$B/uda_generator"
echo
echo "--- head of user_define_forKE.uda ---"
head -n 12 user_define_forKE.uda
echo "..."
tail -n 3 user_define_forKE.uda
echo "--- $(wc -l < user_define_forKE.uda) lines ---"
