# What `cmake --install <build> --prefix <dir>` puts below the prefix, in
# Debian's layout for a game, so that the package's prefix is simply /usr:
#   games/kestrix                  the engine (KESTRIX_INSTALL_BINDIR)
#   share/man/man6/kestrix.6.gz    its manual page
#   share/doc/kestrix/             README.md.gz, install.md.gz, changelog.gz, copyright
# The engine reads no file unless an option names one. Data it may need one
# day (a network file) goes to share/games/kestrix beside these.
#
# `cpack` in the build folder packs the same files into
# kestrix_<version>_<arch>.deb; scripts/build-deb.sh makes the portable one.

set(KESTRIX_INSTALL_BINDIR games CACHE STRING "Folder of the installed engine below the prefix")
set(KESTRIX_PACKAGE_MAINTAINER "Brannoch <brannoch@kestrix.invalid>"
    CACHE STRING "Maintainer of the Debian package and its changelog")
set(kestrix_docdir share/doc/kestrix)
set(kestrix_staging ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The package's changelog: one entry for this version, dated by
# SOURCE_DATE_EPOCH where set (scripts/build-deb.sh sets the last commit's).
string(TIMESTAMP KESTRIX_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${kestrix_staging}/changelog @ONLY)

# Debian wants manual pages and documents gzipped; -n leaves out the name and
# time, so that two builds of one commit give the same files.
find_program(KESTRIX_GZIP gzip REQUIRED)
set(kestrix_gzipped)
foreach(source docs/kestrix.6 README.md docs/install.md ${kestrix_staging}/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(source ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  add_custom_command(OUTPUT ${kestrix_staging}/${name}.gz
    COMMAND ${KESTRIX_GZIP} -9n -c ${source} > ${kestrix_staging}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND kestrix_gzipped ${kestrix_staging}/${name}.gz)
endforeach()
add_custom_target(kestrix_docs ALL DEPENDS ${kestrix_gzipped})

install(TARGETS kestrix RUNTIME DESTINATION ${KESTRIX_INSTALL_BINDIR})
install(FILES ${kestrix_staging}/kestrix.6.gz DESTINATION share/man/man6)
install(FILES ${kestrix_staging}/README.md.gz ${kestrix_staging}/install.md.gz
              ${kestrix_staging}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${kestrix_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KESTRIX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "UCI chess engine")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrix is a chess engine for the Universal Chess Interface protocol: a chess
GUI, a match runner or a tuner starts it and talks to it over standard input
and output. It plays standard chess and Chess960, with a strength limit, a
Polyglot opening book and Syzygy endgame tablebases; kestrix bench prints
its benchmark signature.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries' packages (libfathom1 among them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
