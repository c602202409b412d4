# What software centres expect beside the programs: the AppStream metainfo,
# dated by this version's release, made in the build tree where it is
# installed from. The Debian packages are debian/'s, built by
# scripts/package.sh with dpkg-buildpackage; their copyright and changelogs
# are there too.

# The dates of this version, from VELTRIX_DATE_EPOCH: string(TIMESTAMP)
# formats SOURCE_DATE_EPOCH when it is set.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VELTRIX_DATE_EPOCH})
string(TIMESTAMP VELTRIX_RELEASE_DAY "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

if(VELTRIX_BUILD_WINDOW)
  set(metainfo ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/metainfo/${VELTRIX_APP_ID}.metainfo.xml)
  configure_file(${PROJECT_SOURCE_DIR}/data/${VELTRIX_APP_ID}.metainfo.xml.in ${metainfo} @ONLY)
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
