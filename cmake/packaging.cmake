# Installation layout and the Debian package (CPack). The version is the
# project's; the package revision belongs to the package only.
include(GNUInstallDirs)

set(WFY_PACKAGE_REVISION "1" CACHE STRING "Debian revision of the package (the part after the version)")

configure_file(${CMAKE_SOURCE_DIR}/doc/wfy.1.in ${CMAKE_BINARY_DIR}/doc/wfy.1 @ONLY)

set(WFY_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/wfy)
install(TARGETS wfy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/doc/wfy.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${WFY_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/node DESTINATION ${WFY_DOC_DIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/wfy.service ${CMAKE_SOURCE_DIR}/packaging/wfy.timer
              ${CMAKE_SOURCE_DIR}/packaging/wfy.cron
        DESTINATION ${WFY_DOC_DIR}/scheduler)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wfy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Wordferry developers <wordferry@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "T-Mail chat log to FidoNet netmail converter")
# The summary above is the first line of the package description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "wfy reads the chat log of a FidoNet node that runs the T-Mail mailer, picks
the chats of one day and posts each one as a private FTS-0001 netmail message
from the caller to the sysop in the node's inbound netmail folder. It takes
its settings from T-Mail's own control and language files and appends the
story of every run to a log. Meant to run nightly from cron or a systemd
timer; examples are in /usr/share/doc/wfy/scheduler.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${WFY_PACKAGE_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
