;redcode-94
;name Clear
;author redtrace examples
;strategy fills the core with processes and, with each of them, writes DAT over the cell after
;strategy the last one cleared; each loop back is a DJN.F whose decrement streams backwards
;strategy through the core, so the loop also leaves a trail of decremented cells behind it
;assert CORESIZE > 25

ptr     dat     0, 5            ; B: the next cell to clear, counted from here
start   spl     0, 0            ; one more process on every turn
loop    mov.i   wipe, >ptr      ; clear a cell and step the pointer
        djn.f   loop, <-20      ; loop back; the cell 20 before counts the stream down
wipe    dat     0, 0            ; the clearing DAT
        end     start
