;redcode-94
;name Clear
;strategy fills the core with processes and, with each of them, writes DAT over the cell after
;strategy the last one cleared; each loop back is a DJN.F whose decrement streams backwards
;strategy through the core, so the loop also leaves a trail of decremented cells behind it
DAT.F $0, $5              ; B: the next cell to clear, from here
START SPL.B $0, $0
MOV.I $2, >-2
DJN.F $-1, <-20           ; loop back, streaming decrements backwards
DAT.F $0, $0              ; the clearing DAT
END
