# The distribution's hardening, from dpkg-buildflags: the stack protector,
# _FORTIFY_SOURCE, format checks, read-only relocations and immediate binding
# (position-independent executables are the compiler's default).
# MOUSEDEMOS_HARDENING names the features as DEB_BUILD_MAINT_OPTIONS does
# ("+all", or "+all,-bindnow" to measure what one costs); empty for none, as
# in the Debian build, where dh passes the same flags itself. A sanitized
# build takes none: _FORTIFY_SOURCE's checks hide faults from AddressSanitizer.
set(MOUSEDEMOS_HARDENING "+all" CACHE STRING "dpkg-buildflags hardening features; empty for none")
if(WIN32 AND MOUSEDEMOS_HARDENING)
  # For Windows, the same compiler's checks, and for the ELF's read-only
  # relocations and position independence the PE's own: a relocatable image
  # placed anywhere in the 64-bit address space (ASLR), and data that never
  # runs (DEP). The checks' runtime, libssp, is linked in rather than shipped.
  add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security)
  add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat)
  link_libraries(-l:libssp.a)
  return()
endif()
if(MOUSEDEMOS_HARDENING AND NOT MOUSEDEMOS_SANITIZED)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  # Without it the build goes on unhardened, and the tests expect that; the
  # full suite (MOUSEDEMOS_ALL_TESTS) checks the hardening, so there it stops.
  if(NOT DPKG_BUILDFLAGS AND MOUSEDEMOS_ALL_TESTS)
    message(FATAL_ERROR "dpkg-buildflags, of the package dpkg-dev, gives the hardening flags: "
      "install it (scripts/setup does), or configure with -DMOUSEDEMOS_HARDENING= for none")
  elseif(NOT DPKG_BUILDFLAGS)
    message(STATUS "Built without the distribution's hardening for want of dpkg-buildflags (dpkg-dev)")
    set(MOUSEDEMOS_HARDENING "")
  endif()
endif()
# Whether the build is optimised: its last -O, from the build type or
# CMAKE_CXX_FLAGS, is one but -O0.
string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
list(POP_BACK levels level)
if(level AND NOT level MATCHES "-O0$")
  set(MOUSEDEMOS_OPTIMISED TRUE)
else()
  set(MOUSEDEMOS_OPTIMISED FALSE)
endif()

# MOUSEDEMOS_HARDENED_FEATURES lists the features the build has, as
# dpkg-buildflags names them (pie, relro, fortify...), for the tests.
set(MOUSEDEMOS_HARDENED_FEATURES "")
if(MOUSEDEMOS_HARDENING AND NOT MOUSEDEMOS_SANITIZED)
  # Only hardening: the build type chooses the optimisation and debug
  # information. Unoptimised (Debug, or -O0 last), it takes no
  # _FORTIFY_SOURCE, which needs the optimiser: dpkg-buildflags leaves it
  # out under noopt.
  if(NOT MOUSEDEMOS_OPTIMISED)
    set(environment DEB_BUILD_OPTIONS=noopt "DEB_CXXFLAGS_MAINT_STRIP=-g -O0")
  else()
    set(environment --unset=DEB_BUILD_OPTIONS "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
  endif()
  list(APPEND environment "DEB_BUILD_MAINT_OPTIONS=hardening=${MOUSEDEMOS_HARDENING} reproducible=-all")
  set(buildflags ${CMAKE_COMMAND} -E env ${environment} ${DPKG_BUILDFLAGS})
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${buildflags} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
  execute_process(COMMAND ${buildflags} --query-features hardening
    OUTPUT_VARIABLE features COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "Feature: [a-z]+\nEnabled: yes" features "${features}")
  list(TRANSFORM features REPLACE "Feature: ([a-z]+)\n.*" "\\1")
  set(MOUSEDEMOS_HARDENED_FEATURES ${features})
endif()
