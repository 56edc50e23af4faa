#!/usr/bin/env bash
# Runs one test executable with private settings, runtime and temp folders so
# no test touches the user's real settings. The first argument picks the Qt
# platform: "offscreen", or "xvfb" for a private X server.
set -u
platform="$1"; shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qvtest.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
       XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp"
unset QVLITH_LOG QUORVELITH_UI_SCALE QUORVELITH_FORCE_QT_SCALE_FACTOR QT_SCALE_FACTOR
if [ "$platform" = "xvfb" ]; then
    # The test starts its own X servers through the support library.
    unset QT_QPA_PLATFORM
    "$@"
else
    export QT_QPA_PLATFORM="$platform"
    "$@"
fi
