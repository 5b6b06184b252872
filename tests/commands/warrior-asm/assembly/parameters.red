;redcode-94
;name Parameters
;author redtrace tests
;assert CORESIZE == 800 && MAXLENGTH == 20
        dat     CORESIZE-1, PSPACESIZE
        dat     MAXPROCESSES, MAXCYCLES
        dat     MINDISTANCE, ROUNDS
        dat     WARRIORS, -1
        pin     -1
