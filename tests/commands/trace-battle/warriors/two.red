;redcode-94
;name Second
;assert WARRIORS == 2
        jmp.a   #0, #0
        end
