SysOp     Sergey Lebedev
Mail_In   C:\TMAIL\NETMAIL
Address   2:5020/1
AddressAliases NOPE.TXT
Chat_Log  CHAT.LOG
