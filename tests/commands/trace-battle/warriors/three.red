;redcode-94
;assert WARRIORS == 2
        jmp.a   #0, #0
        end
