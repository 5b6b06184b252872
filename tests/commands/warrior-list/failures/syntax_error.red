MOV.I $0, $1
DAT.F $0 $0
