;redcode-94
;name Clear
;strategy fills the core with processes and, with each of them, writes DAT over the cell after
;strategy the last one cleared; once round the core it ends clearing its own pointer forever
DAT.F $0, $5              ; B: the next cell to clear, from here
START SPL.B $0, $0
MOV.I $2, >-2
JMP.B $-1, $0
DAT.F $0, $0              ; the clearing DAT
END
