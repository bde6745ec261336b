# How the programs are linked, installed and packed: every program of
# SELVEK_PROGRAMS and every page of SELVEK_MANUAL_PAGES (set before this file
# is included) is linked, installed and packed alike.
#
# What goes where, by install component:
#   program  the programs and their manual pages, gzipped  (everything)
#   doc      README.md                                     (everything)
#   license  LICENSE and CHANGELOG                         (cmake --install, the .tar.gz)
#   debian   the copyright file, the changelog and the lintian overrides,
#            installed only for the .deb (cmake/cpack_project.cmake)
include(GNUInstallDirs)

if(SELVEK_STATIC AND NOT SELVEK_SANITIZE AND NOT SELVEK_FUZZ)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static -pthread)
  check_cxx_source_compiles("#include <thread>
int main() { std::thread t([] {}); t.join(); }" SELVEK_CAN_LINK_STATIC)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT SELVEK_CAN_LINK_STATIC)
    message(FATAL_ERROR "SELVEK_STATIC: the static C and C++ libraries are missing "
      "(Debian and Ubuntu: libc6-dev and libstdc++-dev of the compiler)")
  endif()
  foreach(program IN LISTS SELVEK_PROGRAMS)
    target_link_options(${program} PRIVATE -static)
  endforeach()
endif()
install(TARGETS ${SELVEK_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# A stripped install (cmake --install --strip, and cpack) also drops the
# compilers' version notes, as a distribution's strip does.
foreach(program IN LISTS SELVEK_PROGRAMS)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT program)
endforeach()

# The manual pages, compressed at the highest level and without a name or a
# time stamp in the gzip header, as a distribution installs them.
find_program(SELVEK_GZIP gzip REQUIRED)
set(pages_gz)
foreach(page IN LISTS SELVEK_MANUAL_PAGES)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-9]$" section ${name})
  set(out ${PROJECT_BINARY_DIR}/man/${name})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${page} ${out}
    COMMAND ${SELVEK_GZIP} -9nf ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/${page} VERBATIM)
  list(APPEND pages_gz ${out}.gz)
  install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT program)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${pages_gz})

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
install(FILES LICENSE CHANGELOG DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

# The .deb's own files. The copyright file, machine-readable (DEP-5), takes
# its notice and its licence text from LICENSE; the changelog is CHANGELOG, kept
# in the Debian format.
file(STRINGS LICENSE notice REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) " "" notice "${notice}")
file(READ LICENSE licence)
string(REGEX REPLACE "^MIT License\n\n" "" licence "${licence}")
string(STRIP "${licence}" licence)
string(REPLACE "\n" "\n " licence "${licence}")
string(REPLACE "\n \n" "\n .\n" licence "${licence}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/debian/copyright CONTENT
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@

Files: *
Copyright: @notice@
License: Expat

License: Expat
 @licence@
" @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog
  COMMAND ${SELVEK_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${docdir} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${PROJECT_NAME}
  COMPONENT debian EXCLUDE_FROM_ALL)

# `cpack` (or the `package` target) packs the .deb and a .tar.gz named with the
# architecture; a static build packs the .tar.gz alone (a distribution links
# the C library dynamically).
set(SELVEK_PACKAGE_CONTACT "selvek developers <selvek@example.org>" CACHE STRING
  "The .deb's maintainer, \"Name <address>\": whoever builds the package for others sets it")
if(NOT SELVEK_PACKAGE_CONTACT MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(WARNING "SELVEK_PACKAGE_CONTACT is not \"Name <address>\": lintian rejects the .deb's "
    "maintainer \"${SELVEK_PACKAGE_CONTACT}\" (malformed-contact), and cpack makes no .deb without one")
endif()
if(SELVEK_STATIC)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR TGZ DEB)
endif()
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "selvek searches for a sparse ruler of a given reach N: a set of integer
marks whose differences measure every length from 1 to N, with as few marks
as it can find. It has two heuristic searches over one bounded pool of
candidates: selection removes marks from the full ruler one at a time,
addition adds a mark at the shortest length not yet measured. A multiple
run searches every reach from 3 up to N on worker threads, one for each
available processor, and prints the best ruler found for each as a line
of text. selvek-table runs the searches as a portfolio for every reach of
a range, each under a budget of processor time, and writes a table of the
best rulers found, each checked from its marks.")
set(CPACK_PACKAGE_CONTACT "${SELVEK_PACKAGE_CONTACT}")
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake)
# The source archive (the package_source target): the files git tracks, as
# cmake/cpack_project.cmake lists them; without git, the tree but for what
# .gitignore names.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\.git(/|$)" "/build[^/]*/" "/out/" "/_CPack_Packages/"
  "\\.deb$" "\\.tar\\.gz$" "\\.log$" "\\.done$" "\\.tmp$" "\\.swp$" "~$")
set(CPACK_SELVEK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
