SysOp     Sergey Lebedev
Mail_In   C:\TMAIL\NETMAIL
Mail_Out  C:\TMAIL\OUTBOUND
Address   2:5020/1@fidonet
