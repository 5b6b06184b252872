#!/bin/sh
# Runs the C producer into a fresh directory, then trace-report on the files it wrote.
# Usage: c_producer_page.sh C_PRODUCER TRACE_REPORT DIRECTORY
set -e
rm -rf "$3"
mkdir -p "$3"
"$1" "$3"
cd "$3"
exec "$2" w0.trc w1.trc w2.trc
