;redcode-94
;name Splitter
SPL.B $2, $0
DAT.F $0, $0
JMP.B $0, $0
END
