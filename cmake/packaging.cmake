# Installation layout and the Debian package (CPack). The version is the
# project's; the package revision belongs to the package only.
include(GNUInstallDirs)

set(WFY_PACKAGE_REVISION "1" CACHE STRING "Debian revision of the package (the part after the version)")

configure_file(${CMAKE_SOURCE_DIR}/doc/wfy.1.in ${CMAKE_BINARY_DIR}/doc/wfy.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)

# The manual page and the Debian changelog go out compressed as Debian wants
# them: gzip -9, without a name or time stamp, so that builds are alike.
set(_compressed)
foreach(_file IN ITEMS doc/wfy.1 packaging/changelog.Debian)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${_file}.gz
                     COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/${_file}
                     DEPENDS ${CMAKE_BINARY_DIR}/${_file} VERBATIM)
  list(APPEND _compressed ${CMAKE_BINARY_DIR}/${_file}.gz)
endforeach()
add_custom_target(wfy_compressed_docs ALL DEPENDS ${_compressed})

set(WFY_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/wfy)
install(TARGETS wfy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and the package) also drops
# the compiler's notes, as Debian's own tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/wfy\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${CMAKE_BINARY_DIR}/doc/wfy.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The user's guide is where wfy --help points to: /usr/share/doc/wfy/guide.md.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/guide.md ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${WFY_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/node DESTINATION ${WFY_DOC_DIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/wfy.service ${CMAKE_SOURCE_DIR}/packaging/wfy.timer
              ${CMAKE_SOURCE_DIR}/packaging/wfy.cron
        DESTINATION ${WFY_DOC_DIR}/scheduler)
# logrotate reads /etc/logrotate.d: for an install under /usr (the package)
# the file goes there, elsewhere under the prefix's etc, as GNUInstallDirs
# places configuration. Only the package carries lintian's notes.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL \"${CMAKE_SOURCE_DIR}/packaging/wfy.logrotate\" DESTINATION /etc/logrotate.d RENAME wfy)
    file(INSTALL \"${CMAKE_SOURCE_DIR}/packaging/wfy.lintian-overrides\"
         DESTINATION /usr/share/lintian/overrides RENAME wfy)
  else()
    file(INSTALL \"${CMAKE_SOURCE_DIR}/packaging/wfy.logrotate\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/logrotate.d\" RENAME wfy)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wfy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Wordferry maintainers <maintainers@wordferry.org>")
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
# It ships a logrotate file for the example unit's log.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS logrotate)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package is made by a DESTDIR install under /usr, so that the logrotate
# file finds /etc; it is a configuration file the sysop may edit.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
