#!/bin/sh
# Runs a program as it is: the tests' scripts call this where a cross build calls wine-run.sh.
exec "$@"
