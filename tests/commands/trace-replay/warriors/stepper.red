;redcode-94
;name Stepper
MOV.I $2, >1
DAT.F #0, #3
JMP.B $-2, $0
END
