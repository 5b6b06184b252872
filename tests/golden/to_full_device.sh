#!/bin/sh
# Runs the command given as arguments with its standard output on /dev/full.
exec "$@" > /dev/full
