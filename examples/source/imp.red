;redcode-94
;name Imp
;author redtrace examples
;strategy copies itself one cell ahead, then steps into the copy, forever
;assert CORESIZE >= 2

imp     mov.i   imp, imp+1      ; the copy lands on the next cell
        end     imp
