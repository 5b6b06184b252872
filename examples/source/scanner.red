;redcode-94
;name Scanner
;author redtrace examples
;strategy compares two cells 4000 apart, stepping both by 97; where they differ something
;strategy lives, and a DAT goes onto both
;assert CORESIZE == 8000

STEP    EQU     97              ; how far both scan pointers move each time
GAP     EQU     CORESIZE/2      ; the distance between the two cells compared

start   add.f   step, scan      ; step both scan pointers
scan    seq.i   20, 20+GAP      ; equal: skip the attack
        jmp     attack, 0
        jmp     start, 0
attack  mov.i   bomb, @scan     ; bomb the B target
        mov.i   bomb, *scan     ; bomb the A target
        jmp     start, 0
step    dat     STEP, STEP      ; the step
bomb    dat     0, 0            ; the bomb
        end     start
