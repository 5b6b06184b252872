;redcode-94
;name Paper
;author redtrace examples
;strategy copies its eleven cells 2500 cells on, starts the copy with SPL, moves its target
;strategy another 1801 cells on and copies again; every copy does the same
;assert CORESIZE == 8000

LENGTH  EQU     11              ; cells copied: the whole warrior
FIRST   EQU     2500            ; where the first copy goes
STEP    EQU     1801            ; how much further each later copy goes

start   mov.f   init, ptr       ; pointer = {source, destination} from the constant below
        mov.ab  #LENGTH, count  ; counter = the length
copy    mov.i   }ptr, >ptr      ; copy one cell, step both offsets
        djn     copy, count     ; until the counter runs out
        sub.ab  #LENGTH, ptr    ; destination offset back to the copy's first cell
        spl     @ptr, 0         ; start the copy
        add.ab  #STEP, init     ; next destination
        jmp     start, 0
ptr     dat     0, 0            ; pointer: A source offset, B destination offset
count   dat     0, 0            ; counter
init    dat     start-ptr, FIRST ; initial pointer, both offsets counted from ptr
        end     start
