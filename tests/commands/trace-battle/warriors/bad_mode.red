MOV.I 0, $1
