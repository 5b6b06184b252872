;redcode-94
;name Spiral
;strategy three SPLs make eight processes; a JMP through a counting pointer sends them one by
;strategy one down a ladder of jumps, so that two waves of three walk one imp around the core
;strategy in steps of 2667 (3 x 2667 = 8001); the last two rungs end the spare processes
START SPL.B $1, $0
SPL.B $1, $0
SPL.B $1, $0
JMP.B }1, $0              ; each process jumps one rung further
DAT.F $1, $0              ; the rung counter
JMP.B $8, $0              ; imp
JMP.B $2674, $0           ; imp + 2667
JMP.B $5340, $0           ; imp + 5334
JMP.B $6, $0              ; imp + 1
JMP.B $2672, $0           ; imp + 2668
JMP.B $5338, $0           ; imp + 5335
DAT.F $0, $0
DAT.F $0, $0
MOV.I $0, $2667           ; the imp
END
