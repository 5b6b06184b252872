;redcode-94
;name Dwarf
;author redtrace examples
;strategy drops the DAT at its top on every fourth cell of core;
;strategy 8000 is a multiple of 4, so it never bombs its own code
;assert CORESIZE % STEP == 0

STEP    EQU     4               ; the distance between two bombs

bomb    dat     #0, #0          ; its B field points at the next target
start   add     #STEP, bomb     ; step the target by STEP cells
        mov     bomb, @bomb     ; copy the bomb to the target
        jmp     start, 0        ; and again
        end     start
