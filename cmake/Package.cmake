# What a Debian system expects beside the programs: the AppStream metainfo,
# the copyright in Debian's machine-readable format and the changelog in
# Debian's format, all made in the build tree where they are installed from;
# and the CPack settings of the Debian package (scripts/package.sh).

set(VELTRIX_CONTACT "The Veltrix developers <veltrix@example.org>")
set(doc_dir ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/doc/veltrix)

# The dates of this version, from VELTRIX_DATE_EPOCH: string(TIMESTAMP)
# formats SOURCE_DATE_EPOCH when it is set.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VELTRIX_DATE_EPOCH})
string(TIMESTAMP VELTRIX_RELEASE_DAY "%Y-%m-%d" UTC)
string(TIMESTAMP VELTRIX_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

if(VELTRIX_BUILD_WINDOW)
  set(metainfo ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/metainfo/${VELTRIX_APP_ID}.metainfo.xml)
  configure_file(${PROJECT_SOURCE_DIR}/data/${VELTRIX_APP_ID}.metainfo.xml.in ${metainfo} @ONLY)
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# copyright: the licence's own text under a Debian header, so the two never
# differ.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.*)$")
  message(FATAL_ERROR "LICENSE has no 'Copyright (c)' line")
endif()
set(copyright_holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" licence_text)
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
string(REPLACE "\n \n" "\n .\n" licence_text "${licence_text}")
file(CONFIGURE OUTPUT ${doc_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Veltrix
Upstream-Contact: ${VELTRIX_CONTACT}

Files: *
Copyright: ${copyright_holder}
License: Expat
${licence_text}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# changelog.gz from CHANGELOG.md; gzip -n leaves out the name and the time,
# so the file depends on the text alone.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
  COMMAND sh -c "awk -v package=\"$3\" -v version=\"$4\" -v date=\"$5\" -v maintainer=\"$6\" -f \"$0\" \"$1\" > \"$2\""
          ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.awk ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${doc_dir}/changelog veltrix ${PROJECT_VERSION} ${VELTRIX_RELEASE_TIME} ${VELTRIX_CONTACT}
  COMMAND ${GZIP} -n -9 -f ${doc_dir}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.awk
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltrix)

# The package. Its dependencies come from the binaries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrix)
set(CPACK_PACKAGE_VENDOR "The Veltrix developers")
set(CPACK_PACKAGE_CONTACT ${VELTRIX_CONTACT})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calculator for mathematical expressions")
set(CPACK_PACKAGE_DESCRIPTION
"Veltrix evaluates mathematical expressions over up to three variables in
real or complex arithmetic, in the 80-bit extended format. The language has
the arithmetic operators, powers, comparisons and logical operators, some
thirty functions and numerical integration by Simpson's rule; syntax errors
are listed and numeric faults are reported beside the answer.

The package holds the calculator window (veltrix), on Qt 6, and the
command-line calculator on the same engine (veltrix-cli), whose answer goes
to standard output and whose exit status tells what was reported.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELTRIX_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package holds what is installed without a component: not the Python
# module (component python).
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
include(CPack)
