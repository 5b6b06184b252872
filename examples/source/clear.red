;redcode-94
;name Clear
;author redtrace examples
;strategy fills the core with processes and, with each of them, writes DAT over the cell after
;strategy the last one cleared; once round the core it ends clearing its own pointer forever
;assert CORESIZE > 5

ptr     dat     0, 5            ; B: the next cell to clear, counted from here
start   spl     0, 0            ; one more process on every turn
loop    mov.i   wipe, >ptr      ; clear a cell and step the pointer
        jmp     loop, 0
wipe    dat     0, 0            ; the clearing DAT
        end     start
