#!/bin/sh
# A stand-in for the user's mail program: records the one argument it was
# launched with into the file $WISPANE_TEST_RECORD (written beside it and
# renamed, so a reader never sees half of it).
printf '%s' "$1" > "$WISPANE_TEST_RECORD.part" && mv "$WISPANE_TEST_RECORD.part" "$WISPANE_TEST_RECORD"
