SysOp     Sergey Lebedev
Mail_In   C:\TMAIL\NETMAIL
Mail_Out  C:\TMAIL\OUT
Address   5:5/5
AKA       6:1/1@othernet
