"""Headless Chromium for the tests of the HTML pages: finding it, and the DOM of a page after its
scripts ran. A test without Chromium is skipped with SKIPPED."""
import shutil
import subprocess

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for the browser tests
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"]
CONSOLE_FLAGS = ["--enable-logging=stderr", "--v=0"]  # the page's console messages on standard error


def find_chromium():
    """The Chromium command, or None after saying that the test is skipped."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("no chromium installed: skipped (scripts/install-deps installs it)")
    return chromium


def dump_dom(chromium, url, profile, timeout, console=False, extra_flags=()):
    """Chromium's run on url with a fresh profile folder: its standard output holds the DOM.
    extra_flags are added to the command line (a window size, say)."""
    flags = FLAGS + (CONSOLE_FLAGS if console else []) + list(extra_flags)
    return subprocess.run([chromium] + flags + ["--user-data-dir=" + profile, "--dump-dom", url],
                          capture_output=True, timeout=timeout)
