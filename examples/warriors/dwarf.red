;redcode-94
;name Dwarf
;strategy drops the DAT at its top on every fourth cell of core;
;strategy 8000 is a multiple of 4, so it never bombs its own code
DAT.F #0, #0
START ADD.AB #4, $-1      ; step the bomb's B field by 4
MOV.I $-2, @-2            ; copy the bomb to where its B field points
JMP.B $-2, $0             ; and again
END
