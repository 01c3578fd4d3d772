; T-Mail main control file of The Quiet Harbour BBS
; Only the keywords the mailer and its helpers read are shown here.

[Main]
SysOp           Sergey Lebedev
BBSname         The Quiet Harbour
Phone           7-095-555-0100          ; the BBS line
Address         2:5020/9999@fidonet
AKA             2:463/211@fidonet
AKA             2:5020/9999.1@fidonet
AKA             1:234/56

[Folders]
Mail_In         C:\TMAIL\NETMAIL\       ; inbound netmail
Mail_Out        C:\TMAIL\OUTBOUND\
Chat_Log        CHAT.LOG
Chat_Log        C:\TMAIL\OLD\CHAT.LOG   ; last year's log, moved away
AddressAliases  ALIASES.TXT

[Modem]
Port            2
Speed           57600
Init            ATZ|
