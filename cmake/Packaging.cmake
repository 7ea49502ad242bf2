# A Debian package of the programs, their manual pages, their bash
# completion, the copyright file and the changelog, built with
#   cpack -G DEB --config <build>/CPackConfig.cmake
# It holds what `cmake --install` installs, under /usr.

set(BLOCK_PACKAGE_MAINTAINER "blocksolvers maintainers <maintainers@blocksolvers.invalid>"
  CACHE STRING "Maintainer named in the Debian package")

# The copyright file in the Debian format (the MIT licence of the project,
# CaDiCaL's notice and the GCC runtime exception, for what the programs link
# in) and the changelog of a native package, gzip-compressed without name or
# time stamp, where Debian keeps them: share/doc/<package>.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
find_program(BLOCK_GZIP gzip)
if(BLOCK_GZIP)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${BLOCK_GZIP} -9 -n -k -f ${changelog}
    DEPENDS ${changelog}
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${changelog}.gz)
  set(changelog ${changelog}.gz)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BLOCK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BLOCK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description; CPack puts the summary line before it and indents
# it as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A square field of N x N cells carries square blocks of K x K cells; the two
side views give, for every column and every row, the greatest height standing
in it. Given both views in BLOCK.IN, a solver writes an arrangement of blocks
that shows them, or NO, to BLOCK.OUT.

Three solvers, each with its own method and limits: blockrun and blockset
(one block per height level) and blockcomb (any number of blocks per level,
in a directory fixed at build time). Tools around them: blockcheck
verifies any answer and draws it in the terminal or as SVG, blocksolve is an
exact solver that answers whenever an arrangement exists, blockgen writes
tasks made from random arrangements, and blockbatch runs the solvers over many
tasks in parallel and checks every answer.")

# The run-time dependencies come from the programs' own links: the C library,
# and the C++ runtime only when BLOCK_STATIC_RUNTIME is off. CaDiCaL is linked
# into blocksolve from its static library, so it is no dependency of the
# package. dpkg-shlibdeps (package dpkg-dev) works out the versions; without
# it the libraries are named by hand.
find_program(BLOCK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(BLOCK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(BLOCK_STATIC_RUNTIME)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

# The completion is found by bash-completion; blockbatch --sandbox runs each
# program under bwrap, and its shards run side by side under GNU parallel.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bubblewrap, parallel")

include(CPack)
