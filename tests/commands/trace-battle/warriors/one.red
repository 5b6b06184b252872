;redcode-94
;name one
;assert WARRIORS == 2
        jmp.a   #0, #0
        end
