#!/bin/sh
# A second run of scripts/install-deps, after the test command's own first run installed
# everything, must find every package and call neither sudo nor apt-get: stand-ins for both on
# the path record any call.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in sudo apt-get; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$fake" >"$fake/$tool"
    chmod +x "$fake/$tool"
done
PATH="$fake:$PATH" "$top/scripts/install-deps" || true
if [ -e "$fake/calls" ]; then
    echo "install-deps called the package manager although the test run installed everything:" >&2
    cat "$fake/calls" >&2
    exit 1
fi
