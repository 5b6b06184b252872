;redcode-94
;name Switcher
;strategy keeps its strategy in P-space location 1 and switches to the other one after a round
;strategy it lost (location 0 is 0): 0 is a stone that bombs every fourth cell, 1 an imp
DAT.F $0, $0              ; last round's result
DAT.F $0, $0              ; strategy
START LDP.AB #0, $-2
LDP.AB #1, $-2
JMN.B $2, $-4             ; not lost: keep the strategy
ADD.AB #1, $-4
MOD.AB #2, $-5
STP.B $-6, #1
JMZ.B $2, $-7
JMP.B $5, $0
ADD.AB #4, $3             ; strategy 0: stone
MOV.I $2, @2
JMP.B $-2, $0
DAT.F #0, #0
MOV.I $0, $1              ; strategy 1: imp
END
