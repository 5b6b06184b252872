;redcode-94
;name Imp
MOV.I $0, $1
END
