;redcode-94
;name Bomber
ORG 1
DAT.F #0, #0
ADD.AB #4, $-1
MOV.I $-2, @-2
JMP.B $-2, $0
END
