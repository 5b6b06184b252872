;redcode-94
;name Imp
;strategy copies itself one cell ahead, then steps into the copy, forever
MOV.I $0, $1
END
