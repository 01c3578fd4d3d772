; node settings
SysOp           Sergey Lebedev
Mail_In         C:\TMAIL\NETMAIL\
Address         2:5020/9999@fidonet
AKA             2:463/211
Chat_Log        C:\TMAIL\OLD\CHAT.LOG
Chat_Log        chat.log
