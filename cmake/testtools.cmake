# Tools that only some tests need: where one is missing, those tests are left
# out (listed as not run) with one line naming it. scripts/test installs them
# all and sets MOUSEDEMOS_ALL_TESTS, under which a missing one stops configure
# instead, so that no test drops out of the full suite unseen.
option(MOUSEDEMOS_ALL_TESTS "Stop configure where a tool that some tests need is missing" OFF)

# Says that `tool` is missing, which `what` needs: a configure message, or
# under MOUSEDEMOS_ALL_TESTS a stop. A third argument says what makes it, where
# scripts/setup --tests does not.
function(tool_missing tool what)
  set(remedy "scripts/setup --tests installs it")
  if(ARGC GREATER 2)
    set(remedy "${ARGV2}")
  endif()
  if(MOUSEDEMOS_ALL_TESTS)
    message(FATAL_ERROR "${tool} is missing, which ${what} needs; ${remedy}")
  endif()
  message(STATUS "Left out for want of ${tool}: ${what}")
endfunction()

# find_test_tool(VARIABLE tool): VARIABLE holds the tool's path, or is false
# where it is missing or where a path given for it does not exist.
function(find_test_tool variable tool)
  find_program(${variable} ${tool} PATHS /usr/libexec)
  if(${variable} AND NOT EXISTS "${${variable}}")
    set(${variable} "${variable}-NOTFOUND" PARENT_SCOPE)
  endif()
endfunction()

# tests_need(tool... TESTS test...): the tests, registered already, run only
# where every tool is found.
function(tests_need)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "TESTS")
  foreach(tool IN LISTS arg_UNPARSED_ARGUMENTS)
    string(MAKE_C_IDENTIFIER "TOOL_${tool}" variable)
    find_test_tool(${variable} ${tool})
    if(NOT ${variable})
      list(JOIN arg_TESTS " " names)
      tool_missing(${tool} "${names}")
      set_tests_properties(${arg_TESTS} PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endfunction()
