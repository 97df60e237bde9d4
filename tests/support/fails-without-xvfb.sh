#!/bin/sh
# Runs a test program that needs an X server with no xvfb-run to be found: it must fail and say
# why, never pass having tested nothing.
out=$(PATH=/nonexistent "$@" 2>&1)
code=$?
printf '%s\n' "$out"
if [ "$code" -eq 0 ]; then
    echo "the test passed without an X server"
    exit 1
fi
printf '%s\n' "$out" | grep -q "needs an X server" || {
    echo "the test failed without saying that it needs an X server"
    exit 1
}
