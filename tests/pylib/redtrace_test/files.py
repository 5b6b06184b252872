"""The files a run writes, read back: a folder's files with their bytes, trace records, the
rounds log."""
import os
import zlib


def tree(path):
    """Every file under path with its bytes."""
    found = {}
    for root, _, files in os.walk(path):
        for name in files:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, path)] = f.read()
    return found


def traces(path):
    """The trace files under path with their bytes."""
    return {name: data for name, data in tree(path).items() if name.endswith(".trc")}


def read_trace_records(path):
    """A trace file as (warrior index, [(peer, record length, codes)]): each record's blocks
    inflated until they hold at least its length."""
    with open(path, "rb") as f:
        data = f.read()
    index = int.from_bytes(data[0:4], "little")
    records = []
    at = 4
    while len(data) - at >= 8:
        peer = int.from_bytes(data[at:at + 4], "little")
        length = int.from_bytes(data[at + 4:at + 8], "little")
        at += 8
        codes = b""
        while True:
            size = int.from_bytes(data[at:at + 8], "little")
            codes += zlib.decompress(data[at + 8:at + 8 + size])
            at += 8 + size
            if len(codes) >= length:
                break
        records.append((peer, length, codes))
    return index, records


def read_rounds_log_file(path):
    """The rounds log as its header and its rows of numbers (None for an empty winner)."""
    with open(path, "r", encoding="ascii") as f:
        lines = f.read().splitlines()
    return lines[0], [[int(x) if x != "" else None for x in line.split(",")] for line in lines[1:]]

