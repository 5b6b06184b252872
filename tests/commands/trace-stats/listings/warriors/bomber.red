;redcode-94
;name Bomber
;author redtrace tests
;assert CORESIZE == 8000
step    EQU 4
top     ADD.AB #step, bomb
        MOV.I  bomb, @bomb
        JMP.A  top
bomb    DAT.F  #0, #0
END
