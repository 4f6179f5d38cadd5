#!/usr/bin/env bash
# The profile probe page in real web views of the framework, phase by phase,
# each run a new process on the same profile (the desktop harness keeps the
# XDG folders for the whole sequence): nothing at first, then set, kept across
# a restart, gone after the framework clears the profile.
#
#   probe_check.sh PAGES_HOST
# with WISPANE_TEST_HTTP_URL serving the built pages (the harness's server).
set -u
host="$1"
failures=0

expect() {
  local want="$1"
  shift
  local got
  got=$("$host" probe "$@" 2>/dev/null | grep -E '^(VERDICT|NO_VERDICT|CLEAR_FAILED|NAVIGATE_FAILED)' | tail -n1)
  if [ "$got" = "VERDICT $want" ]; then
    echo "ok   probe $*: $want"
  else
    echo "FAIL probe $*: want $want, got '${got:-nothing}'"
    failures=$((failures + 1))
  fi
}

# Over http, as the remote pages use the profile: every kind of site data.
web="${WISPANE_TEST_HTTP_URL:?the page server is needed}"
expect PROFILE_check_FAIL___ "$web" check
# Reading made the empty database; its record is still missing.
expect PROFILE_CLEAR_OK "$web" verify-clear
expect PROFILE_null_FAIL___ "$web" -
expect PROFILE_SET_OK "$web" set
expect PROFILE_PERSIST_OK "$web" check
expect PROFILE_verify-clear_FAIL_persisted_persisted_persisted "$web" verify-clear
expect PROFILE_CLEAR_OK "$web" verify-clear clear

# On the local origin (wispane://localhost), under its content security
# policy: the inline script runs by its hash. WebKitGTK keeps no cookies for
# a custom scheme (document.cookie stays empty), so only local storage and
# IndexedDB can persist there.
expect PROFILE_check_FAIL___ local check
expect PROFILE_SET_OK local set
expect PROFILE_check_FAIL__persisted_persisted local check
expect PROFILE_CLEAR_OK local verify-clear clear

if [ "$failures" -ne 0 ]; then
  echo "$failures probe phase(s) failed"
  exit 1
fi
echo "probe: every phase gave its verdict"
