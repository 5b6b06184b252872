;redcode-94
;name Faults
;assert CORESIZE == 8000
        mov     0, 1
        mvo     0, 1            ; unknown opcode
        jmp     nowhere         ; undefined label
i       for     2
        dat     i/0             ; reported once, on this line
        rof
        end     100
