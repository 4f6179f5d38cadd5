#!/usr/bin/env bash
# Proves the desktop harness on this machine: a display, a window manager, a
# session bus, private XDG folders and the page server are all there.
set -eu
fail() { echo "harness: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "no EWMH window manager"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no session bus"
dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply /org/freedesktop/DBus \
  org.freedesktop.DBus.ListNames >/dev/null || fail "session bus does not answer"
case "$XDG_CONFIG_HOME" in /tmp/wispane-desktop-*) ;; *) fail "XDG_CONFIG_HOME is not private";; esac
[ "$(curl -s "${WISPANE_TEST_HTTP_URL}hello.txt")" = "hello" ] || fail "page server"
# A real GTK window maps under the window manager.
"$1" || fail "gtk window test failed"
echo "harness ok"
