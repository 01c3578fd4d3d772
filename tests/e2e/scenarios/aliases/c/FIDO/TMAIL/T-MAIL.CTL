SysOp     Sergey Lebedev
Mail_In   C:\FIDO\MAIL\IN
Address   2:5020/9999
AKA       2:463/211@fidonet
AddressAliases C:\FIDO\TMAIL\ALIASES.TXT
Chat_Log  LOGS\CHAT.LOG
