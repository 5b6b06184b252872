;redcode-94
;name Spiral
;author redtrace examples
;strategy three SPLs make eight processes; a JMP through a counting pointer sends them one by
;strategy one down a ladder of jumps, so that two waves of three walk one imp around the core
;strategy in steps of 2667 (3 x 2667 = 8001); the last two rungs end the spare processes
;assert CORESIZE == 8000

STEP    EQU     2667            ; a third of the core, and one cell more

start                           ; labels the first SPL; the counter n is unused
n       FOR     3
        spl     1, 0            ; double the processes
        ROF
        jmp     }rung, 0        ; each process jumps one rung further
rung    dat     1, 0            ; the rung counter
wave    FOR     2
k       FOR     3
        jmp     imp+(k-1)*STEP+(wave-1), 0 ; one imp process of the wave
        ROF
        ROF
        dat     0, 0            ; the spare processes end here
        dat     0, 0
imp     mov.i   0, STEP         ; the imp
        end     start
