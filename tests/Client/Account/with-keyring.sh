#!/bin/sh
# Runs a test program inside a private D-Bus session with a keyring of its own, unlocked, in a
# scratch home that is removed afterwards: the program never sees the user's own keyring. Without
# the tools the program runs alone, and its keyring tests skip.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    exec "$@"
fi
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
env -u DISPLAY HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" FERNVALE_PRIVATE_KEYRING=1 \
    dbus-run-session -- sh -c 'printf fernvale-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "$@"
