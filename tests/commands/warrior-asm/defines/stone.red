;redcode-94
;name Stepping stone
;author redtrace tests
;assert step % 4 == 0 && MINDISTANCE == MAXLENGTH
step    EQU     4
gap     EQU     step*2
loop    add.ab  #step, bomb
        mov.i   bomb, @bomb
        jmp     loop
bomb    dat     #0, #gap
        end     loop
