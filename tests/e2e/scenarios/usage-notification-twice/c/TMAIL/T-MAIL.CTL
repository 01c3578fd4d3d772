SysOp     Sergey Lebedev
BBSname   The Quiet Harbour
Phone     7-095-555-0100 ; modem line
Mail_In   C:\TMAIL\NETMAIL
Mail_Out  C:\TMAIL\OUT\
Address   1:500/1
AKA       2:5020/77@fidonet
AKA       3:32767/9
