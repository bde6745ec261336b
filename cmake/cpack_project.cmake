# Read by cpack for every package it makes (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB")
  # The .deb: the programs, their pages and README.md, with the Debian files
  # (copyright, changelog, lintian overrides) in place of LICENSE and CHANGELOG.
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project)
  set(CPACK_INSTALL_CMAKE_PROJECTS)
  foreach(component program doc debian)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${build} ${project} ${component} /)
  endforeach()
elseif(CPACK_INSTALLED_DIRECTORIES)
  # The source archive: exactly the files git tracks, where the source is a
  # git checkout. Everything else under it (build trees, packages, scratch
  # files, ignored or not) is left out by name.
  find_program(git git)
  if(git)
    execute_process(COMMAND ${git} -C ${CPACK_SELVEK_SOURCE_DIR} ls-files --others --directory
      RESULT_VARIABLE status OUTPUT_VARIABLE others ERROR_QUIET)
    if(status EQUAL 0)
      set(CPACK_IGNORE_FILES "/\\.git(/|$)")
      string(REGEX REPLACE "\n$" "" others "${others}")
      string(REPLACE ";" "\\;" others "${others}")
      string(REPLACE "\n" ";" others "${others}")
      foreach(path IN LISTS others)
        # The path as a regular expression that matches it alone.
        string(REGEX REPLACE "([][.*+?()|^$\\\\])" "\\\\\\1" path
          "${CPACK_SELVEK_SOURCE_DIR}/${path}")
        if(NOT path MATCHES "/$")
          string(APPEND path "$")
        endif()
        list(APPEND CPACK_IGNORE_FILES "^${path}")
      endforeach()
    endif()
  endif()
endif()
