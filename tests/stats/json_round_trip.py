#!/usr/bin/env python3
"""Parses the JSON of a run with 64-bit counts (json_sample) with Python's json: the values come
back exact, as integers, and survive a dump and a second parse; the hostile path comes back whole."""
import json
import subprocess
import sys

MAX = 2**64 - 1
text = subprocess.run([sys.argv[1]], capture_output=True, check=True).stdout.decode("utf-8")
doc = json.loads(text)
checks = [
    (doc["logical_bytes"], MAX),
    (doc["pair_matrix"]["djn_f"][0][1], MAX),
    (doc["files"][1]["instruction_count"], MAX - 10),
    (doc["checksum"], 2**32 - 1),
    (doc["warriors"][0]["files"], ['<a>,"x"\n.trc']),
    (doc["histogram"]["unnamed"], 9),
]
failed = [(got, want) for got, want in checks if got != want or type(got) is not type(want)]
if json.loads(json.dumps(doc)) != doc:
    failed.append("dump and parse again")
for failure in failed:
    print("FAIL:", failure)
sys.exit(1 if failed else 0)
