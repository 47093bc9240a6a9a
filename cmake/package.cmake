# Installation and the Debian package (cpack -G DEB in the build folder).
# The version comes from project() alone: the manual page and the package
# take it from there, and the changelog's newest entry must name it.

set(TARNIC_MAINTAINER "The tarnic developers <maintainers@tarnic.example>"
  CACHE STRING "Maintainer of the Debian package: name <address>")

file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog newest_entry LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT newest_entry MATCHES "^tarnic \\(${version_pattern}\\) ")
  message(FATAL_ERROR "The newest entry of doc/changelog is not for version ${PROJECT_VERSION}: "
    "add one for it")
endif()

set(doc_build ${PROJECT_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/doc/tarnic.1.in ${doc_build}/tarnic.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/doc/changelog ${doc_build}/changelog COPYONLY)

# Manual pages and changelogs are installed compressed, as Debian wants them.
# gzip -n leaves out the name and time stamp, so builds stay reproducible.
find_program(GZIP gzip)
if(GZIP)
  add_custom_command(OUTPUT ${doc_build}/tarnic.1.gz
    COMMAND ${GZIP} -9 -n -k -f ${doc_build}/tarnic.1
    DEPENDS ${doc_build}/tarnic.1 VERBATIM)
  add_custom_command(OUTPUT ${doc_build}/changelog.gz
    COMMAND ${GZIP} -9 -n -k -f ${doc_build}/changelog
    DEPENDS ${doc_build}/changelog VERBATIM)
  add_custom_target(tarnic_doc ALL DEPENDS ${doc_build}/tarnic.1.gz ${doc_build}/changelog.gz)
  set(manual_page ${doc_build}/tarnic.1.gz)
  set(changelog ${doc_build}/changelog.gz)
else()
  message(STATUS "gzip not found: the manual page and changelog are installed uncompressed")
  set(manual_page ${doc_build}/tarnic.1)
  set(changelog ${doc_build}/changelog)
endif()

include(GNUInstallDirs)
install(TARGETS tarnic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME tarnic)
set(CPACK_PACKAGE_VENDOR "The tarnic developers")
set(CPACK_PACKAGE_CONTACT "${TARNIC_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNIC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the new mail waiting at login")
set(CPACK_PACKAGE_DESCRIPTION
  "tarnic lists the new-mail files (*.CNM) in a user's new-mail folder as numbered\n\
entries with each message's date, subject and sender, counts them, pauses after\n\
every screenful and waits for a key. It is meant for login scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
