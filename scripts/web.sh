#!/usr/bin/env bash
# Builds the program for the browser (build-web/site/) and serves the site on
# http://127.0.0.1:PORT/ (PORT is the first argument, 8000 when none is given).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
vortellan_need "${VORTELLAN_WEB_PACKAGES[@]}"
vortellan_build_web
port="${1:-8000}"
echo "VORTELLAN in a browser: http://127.0.0.1:$port/   (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$VORTELLAN_ROOT/build-web/site"
