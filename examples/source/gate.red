;redcode-94
;name Gate
;author redtrace examples
;strategy loops on one cell and decrements the B field of the cell before it on every
;strategy turn; an imp walking into that cell is turned into a copy that goes nowhere
;assert PSPACESIZE > 7

        pin     7               ; shares its P-space with any warrior of PIN 7

gate    dat     0, 0            ; the cell an imp walks into
loop    jmp     loop, <gate     ; decrement the gate's B field, stay here
        org     loop
