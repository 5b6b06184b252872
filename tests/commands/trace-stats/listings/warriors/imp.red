;redcode-94
;name Imp
;assert 1
        MOV.I $0, $1    ; one cell ahead, for ever
END
