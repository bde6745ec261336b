# The build's target level and the profile-guided build, for every target
# (included before they are made). The plain build sets none of them: it
# runs on any x86-64 processor. scripts/pgo-build.sh drives the three steps
# of a profile build: generate, train, use.
set(SELVEK_MARCH "" CACHE STRING
  "Processor level for -march, e.g. x86-64-v2 (empty: the compiler's portable default)")
option(SELVEK_LTO "Optimize across files at link time (ThinLTO with clang, which links with lld)" OFF)
set(SELVEK_PGO "" CACHE STRING
  "Profile-guided optimization: generate (an instrumented build) or use (SELVEK_PGO_DATA)")
set_property(CACHE SELVEK_PGO PROPERTY STRINGS "" generate use)
set(SELVEK_PGO_DATA ${PROJECT_BINARY_DIR}/pgo-data CACHE PATH
  "Where the instrumented program writes its profile, which the use step reads (clang: the merged selvek.profdata there)")

if(SELVEK_MARCH)
  add_compile_options(-march=${SELVEK_MARCH})
endif()
if(SELVEK_LTO)
  include(CheckIPOSupported)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # ThinLTO's objects need a linker that reads LLVM bitcode.
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=lld)
    add_link_options(-fuse-ld=lld)
  endif()
  check_ipo_supported(RESULT lto_supported OUTPUT lto_output LANGUAGES CXX)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT lto_supported)
    message(FATAL_ERROR "SELVEK_LTO: the compiler cannot optimize at link time "
      "(clang needs lld, Debian and Ubuntu: the package lld): ${lto_output}")
  endif()
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
endif()
if(SELVEK_PGO STREQUAL "generate")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(pgo -fprofile-generate=${SELVEK_PGO_DATA})
  else()
    # A multiple run counts on several threads at once.
    set(pgo -fprofile-generate=${SELVEK_PGO_DATA} -fprofile-update=prefer-atomic)
  endif()
  add_compile_options(${pgo})
  add_link_options(${pgo})
elseif(SELVEK_PGO STREQUAL "use")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(profile ${SELVEK_PGO_DATA}/selvek.profdata)
    if(NOT EXISTS ${profile})
      message(FATAL_ERROR "SELVEK_PGO=use: no profile ${profile} (scripts/pgo-build.sh makes it)")
    endif()
    add_compile_options(-fprofile-use=${profile})
  else()
    # The training runs selvek alone, so selvek-table's own files have no
    # profile: g++ would warn about each of them.
    add_compile_options(-fprofile-use=${SELVEK_PGO_DATA} -Wno-missing-profile)
  endif()
elseif(SELVEK_PGO)
  message(FATAL_ERROR "SELVEK_PGO is generate, use or empty, not ${SELVEK_PGO}")
endif()
