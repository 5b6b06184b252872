;redcode-94
;name three
;assert WARRIORS == 2
        jmp.a   #0, #0
        end
