#!/usr/bin/env bash
# Installs the npm semver package, the reference the update library's version tests compare
# precedence against, at the version pinned in update/testdata/semver/package-lock.json.
# Idempotent: does nothing once it is there.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
dir="$root/update/testdata/semver"
[ -f "$dir/node_modules/semver/package.json" ] && exit 0
command -v npm >/dev/null || { echo "update.sh: npm is needed for the version tests' reference" >&2; exit 1; }
(cd "$dir" && npm ci --silent --no-audit --no-fund)
