;redcode-94
;name Leaper
JMP.B $-3, $0
END
