;redcode-94
;name Scanner
;strategy compares two cells 4000 apart, stepping both by 97; where they differ something
;strategy lives, and a DAT goes onto both
START ADD.F $7, $1        ; step both scan pointers
SEQ.I $20, $4020          ; equal: skip the attack
JMP.B $2, $0
JMP.B $-3, $0
MOV.I $4, @-3             ; bomb the B target
MOV.I $3, *-4             ; bomb the A target
JMP.B $-6, $0
DAT.F $97, $97            ; the step
DAT.F $0, $0              ; the bomb
END
