;redcode-94
;name Labelled
;assert 1
step equ 4
loop add #step, bomb
     mov bomb, @bomb
     jmp loop
bomb dat #0, #0
end loop
