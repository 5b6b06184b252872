#!/bin/sh
# Renders each command's man page with man -l and checks that it names every option of the
# command's table. Usage: man_pages_test.sh MAN_PAGE_TOOL PAGE_DIR COMMAND...
set -u
tool=$1 pages=$2
shift 2
failed=0
for command in "$@"; do
  page=$pages/$command.1
  rendered=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ -z "$rendered" ]; then
    echo "FAIL: man -l $page: status $status: $rendered"
    failed=1
    continue
  fi
  case $rendered in
    *"$command - "*) ;;
    *) echo "FAIL: $command: no NAME line"; failed=1 ;;
  esac
  options=$("$tool" --options "$command") || { echo "FAIL: $tool --options $command"; failed=1; continue; }
  for option in $options; do
    # An option stands alone in its entry's first line: "--core-size N" or "-h, --help".
    if ! printf '%s\n' "$rendered" | grep -Eq -- "^ +(-[a-zA-Z], )?$option( [A-Z]+)?( |\$)"; then
      echo "FAIL: $command: option $option is not in the rendered page"
      failed=1
    fi
  done
done
[ "$failed" -eq 0 ] && echo "every man page renders and names its options"
exit "$failed"
