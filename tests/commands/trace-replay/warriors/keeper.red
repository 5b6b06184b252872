;redcode-94
;name Keeper
LDP.AB #1, $3
STP.AB #5, #1
JMP.B $-2, $0
DAT.F #0, #0
END
