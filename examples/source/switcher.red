;redcode-94
;name Switcher
;author redtrace examples
;strategy keeps its strategy in P-space location 1 and switches to the other one after a round
;strategy it lost (location 0 is 0): 0 is a stone that bombs every fourth cell, 1 an imp
;assert PSPACESIZE > 1

result  dat     0, 0            ; last round's result
choice  dat     0, 0            ; strategy
start   ldp.ab  #0, result
        ldp.ab  #1, choice
        jmn     keep, result    ; not lost: keep the strategy
        add.ab  #1, choice      ; lost: the other one
keep    mod.ab  #2, choice
        stp.b   choice, #1
        jmz     stone, choice
        jmp     imp, 0
stone   add.ab  #4, target      ; strategy 0: stone
        mov.i   target, @target
        jmp     stone, 0
target  dat     #0, #0
imp     mov.i   0, 1            ; strategy 1: imp
        end     start
