"""What the Python tests share: checks that collect failures, running a command, reading the
files a run writes, and headless Chromium. CTest puts tests/pylib on PYTHONPATH."""
from redtrace_test.checks import FAILURES, check, finish, run
from redtrace_test.files import read_rounds_log_file, read_trace_records, traces, tree

__all__ = ["FAILURES", "check", "finish", "run", "read_rounds_log_file", "read_trace_records", "traces", "tree"]
