;redcode-94
;name Vampire
;strategy drops JMP fangs 1208 cells apart; each fang's A field is set so that it jumps into
;strategy the SPL pit, where a caught process spins without doing harm. The fangs fall on cells
;strategy 4 past a multiple of 8 from the fang, never on the vampire itself
START ADD.F $4, $3        ; move the fang's target on and keep its jump aimed at the pit
MOV.I $2, @2              ; drop a copy of the fang where its B field points
JMP.B $-2, $0
JMP.B $-1002, $1004       ; the fang: A + B always leads from the fang to the pit
DAT.F $-1208, $1208       ; the step
SPL.B $0, $0              ; the pit
DAT.F $0, $0
END
