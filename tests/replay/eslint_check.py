#!/usr/bin/env python3
"""The viewer's scripts through ESLint with the folder's own flat config (eslint.config.js):
exits 0 when ESLint reports nothing, 1 with its report otherwise, and 77 (skipped) when ESLint
is not installed in the folder's node_modules (scripts/install-deps installs it there).

    eslint_check.py replay/viewer
"""
import os
import shutil
import subprocess
import sys

SCRIPTS = ["eslint.config.js", "round_data.js", "viewer.js"]


def main():
    folder = os.path.abspath(sys.argv[1])
    eslint = os.path.join(folder, "node_modules", ".bin", "eslint")
    if not os.path.exists(eslint) or not shutil.which("node"):
        print("ESLint is not installed in %s: skipped (scripts/install-deps test installs it)" % folder)
        return 77
    result = subprocess.run([eslint, "--max-warnings", "0", "--no-cache"] + SCRIPTS, cwd=folder,
                            capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stdout + result.stderr, file=sys.stderr)
        print("FAIL: ESLint exited %d" % result.returncode, file=sys.stderr)
        return 1
    print("ESLint finds nothing in %s" % ", ".join(SCRIPTS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
