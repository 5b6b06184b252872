;redcode-94
;name Gate
;strategy loops on one cell and decrements the B field of the cell before it on every
;strategy turn; an imp walking into that cell is turned into a copy that goes nowhere
PIN 7
DAT.F $0, $0
JMP.B $0, <-1
ORG 1
END
