;redcode-94
;name Paper
;strategy copies its eleven cells 2500 cells on, starts the copy with SPL, moves its target
;strategy another 1801 cells on and copies again; every copy does the same
START MOV.F $10, $8       ; pointer = {source, destination} from the constant below
MOV.AB #11, $8            ; counter = the length
MOV.I }6, >6              ; copy one cell, step both offsets
DJN.B $-1, $6             ; until the counter runs out
SUB.AB #11, $4            ; destination offset back to the copy's first cell
SPL.B @3, $0              ; start the copy
ADD.AB #1801, $4          ; next destination
JMP.B $-7, $0
DAT.F $0, $0              ; pointer: A source offset, B destination offset
DAT.F $0, $0              ; counter
DAT.F $-8, $2500          ; initial pointer
END
