;redcode-94
;name Vampire
;author redtrace examples
;strategy drops JMP fangs 1208 cells apart; each fang's A field is set so that it jumps into
;strategy the SPL pit, where a caught process spins without doing harm. The fangs fall on cells
;strategy 4 past a multiple of 8 from the fang, never on the vampire itself
;assert CORESIZE == 8000

STEP    EQU     1208            ; between two fangs
FIRST   EQU     1004            ; where the first fang falls

start   add.f   step, fang      ; move the fang's target on and keep its jump aimed at the pit
        mov.i   fang, @fang     ; drop a copy of the fang where its B field points
        jmp     start, 0
fang    jmp     pit-FIRST, FIRST ; the fang: A + B always leads from the fang to the pit
step    dat     -STEP, STEP     ; the step
pit     spl     0, 0            ; the pit
        dat     0, 0
        end     start
