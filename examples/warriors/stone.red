;redcode-94
;name Stone
;strategy steps a pointer by 3364 and drops the DAT below its loop there; the pointer only
;strategy reaches cells 2 apart from multiples of 4, so its own ADD and MOV are never hit
START ADD.AB #3364, $2    ; step the pointer in the JMP's B field
MOV.I $2, @1              ; drop the bomb where the pointer points
JMP.B $-2, $0             ; B field: the pointer
DAT.F >1, >1              ; the bomb
END
