;redcode-94
;name Stone
;author redtrace examples
;strategy steps a pointer by 3364 and drops the DAT below its loop there; the pointer only
;strategy reaches cells 2 apart from multiples of 4, so its own ADD and MOV are never hit
;assert CORESIZE % 4 == 0

STEP    EQU     3364            ; a multiple of 4

start   add.ab  #STEP, ptr      ; step the pointer in the JMP's B field
        mov.i   bomb, @ptr      ; drop the bomb where the pointer points
ptr     jmp     start, 0        ; B field: the pointer
bomb    dat     >1, >1          ; the bomb
        end     start
