#!/usr/bin/env bash
# lintian_clean.sh DEB: lintian's errors, warnings and informations on the package, less those its
# overrides (cmake/debian/lintian-overrides) explain; fails when any is left. One override may go
# unused: whether the plug-in ends up with a checked libc call (hardening-no-fortify-functions)
# depends on its code, far from the packaging, and the override is right either way.
set -euo pipefail
notes=$(lintian --fail-on none --display-info "$1" 2>/dev/null) || { echo "$notes"; echo "lintian_clean.sh: lintian failed on $1" >&2; exit 1; }
left=$(grep '^[EWI]: ' <<<"$notes" | grep -v ': unused-override hardening-no-fortify-functions ' || true)
if [ -n "$left" ]; then
  echo "$left"
  echo "lintian_clean.sh: lintian notes that no override explains (cmake/debian/lintian-overrides)" >&2
  exit 1
fi
echo "lintian_clean.sh: $1 has no note that its overrides do not explain"
