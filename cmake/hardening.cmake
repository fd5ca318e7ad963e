# The distribution's hardening, from dpkg-buildflags: the stack protector,
# _FORTIFY_SOURCE, format checks, read-only relocations and immediate binding
# (position-independent executables are the compiler's default).
# MOUSEDEMOS_HARDENING names the features as DEB_BUILD_MAINT_OPTIONS does
# ("+all", or "+all,-bindnow" to measure what one costs); empty for none, as
# in the Debian build, where dh passes the same flags itself. A sanitized
# build takes none: _FORTIFY_SOURCE's checks hide faults from AddressSanitizer.
set(MOUSEDEMOS_HARDENING "+all" CACHE STRING "dpkg-buildflags hardening features; empty for none")
if(MOUSEDEMOS_HARDENING AND NOT MOUSEDEMOS_SANITIZERS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags, of the package dpkg-dev, gives the hardening flags: "
      "install it (scripts/setup does), or configure with -DMOUSEDEMOS_HARDENING= for none")
  endif()
  # Only hardening: the build type chooses the optimisation and debug information.
  set(environment --unset=DEB_BUILD_OPTIONS "DEB_BUILD_MAINT_OPTIONS=hardening=${MOUSEDEMOS_HARDENING} reproducible=-all"
    "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endif()
