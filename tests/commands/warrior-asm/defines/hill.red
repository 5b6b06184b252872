;redcode-94
;name Hill parameters
;assert 1
        dat     MAXLENGTH, MINDISTANCE
        dat     CORESIZE/4, MAXPROCESSES/16
        dat     MAXCYCLES/1000, PSPACESIZE
