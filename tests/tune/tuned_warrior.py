"""The warrior the tuner's tests vary: a stone whose STEP and GAP are its constants, with an
;assert that refuses STEP 3, and the example opponents it meets."""

import os

TUNED = """;redcode-94
;name Tuned stone
;author redtrace tests
;assert STEP != 3
STEP    EQU     4               ; the bombs' distance
GAP     EQU     2
start   add.ab  #STEP, ptr
        mov.i   bomb, @ptr
ptr     jmp     start, GAP
bomb    dat     >1, >1
        end     start
"""


def write_tuned(base):
    """Writes the warrior into `base` and returns its path and the opponents' paths."""
    source = os.path.join(base, "tuned.red")
    with open(source, "w", encoding="ascii") as f:
        f.write(TUNED)
    return source


def opponents_in(sources):
    return [os.path.join(sources, n) for n in ("imp.red", "dwarf.red", "stone.red")]
