;redcode-94
;name The First
;author A. Tester
;assert WARRIORS == 2
        jmp.a   #0, #0
        end
