;redcode-94
;name two
;assert WARRIORS == 2
        jmp.a   #0, #0
        end
