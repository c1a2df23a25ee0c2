#!/usr/bin/env bash
# Installs the team count page's browser library (src/team/web/node_modules)
# exactly as package-lock.json pins it. Idempotent: skipped while the
# installed tree matches the lock file.
set -euo pipefail
cd "$(dirname "$0")/../src/team/web"

marca=node_modules/.brelmok-lock.sha256
atual=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -f "$marca" ] && [ "$(cat "$marca")" = "$atual" ] &&
   [ -f node_modules/@zxing/browser/umd/zxing-browser.min.js ]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "web-deps: npm não encontrado; instale Node.js e npm" >&2
  exit 1
fi
npm ci --no-audit --no-fund --ignore-scripts
echo "$atual" > "$marca"
