# Copies the project into WORK, adds the program Third there as a copy of
# the listed program MODEL (its folder, and one line in programs.list), and
# checks that configuring it makes everything of Third that the others have:
# its program, menu entry, listing, icons, manual page, screenshot, style
# checks and the tests' table of programs. Then checks that a folder that
# makes a program the list does not name, or a listed program whose folder
# lacks a part, stops configure.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
set(source ${WORK}/source)
set(build ${WORK}/build)
file(MAKE_DIRECTORY ${source})
foreach(entry CMakeLists.txt programs.list cmake forms desktop doc tests debian ${FOLDERS})
  file(COPY ${SOURCE}/${entry} DESTINATION ${source})
endforeach()

# Third, made as a maintainer would: the model's folder, renamed.
string(TOLOWER ${MODEL} model_folder)
file(COPY ${source}/${model_folder}/ DESTINATION ${source}/third)
file(GLOB parts ${source}/third/${MODEL}.*)
foreach(part IN LISTS parts)
  string(REPLACE "/${MODEL}." "/Third." renamed ${part})
  file(RENAME ${part} ${renamed})
endforeach()
file(READ ${source}/third/CMakeLists.txt text)
string(REPLACE "${MODEL}" "Third" text "${text}")
string(REPLACE "${model_folder}window" "thirdwindow" text "${text}")
file(WRITE ${source}/third/CMakeLists.txt "${text}")
file(APPEND ${source}/programs.list "Third  alt+t  Programa Third\n")

function(configure result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR} -D MOUSEDEMOS_HARDENING=
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps its messages.
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${said}" PARENT_SCOPE)
endfunction()

function(expect file text)
  if(NOT EXISTS ${build}/${file})
    message(FATAL_ERROR "Configured with Third, the build has no ${file}")
  endif()
  file(READ ${build}/${file} content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Configured with Third, ${file} does not hold \"${text}\"")
  endif()
endfunction()

configure(status output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Configure with Third failed:\n${output}")
endif()
set(id ${ID_PREFIX}.Third)
expect(desktop/${id}.desktop "Exec=Third\n")
expect(desktop/${id}.metainfo.xml "<binary>Third</binary>")
expect(desktop/${id}.metainfo.xml "/Third.png</image>")
expect(doc/Third.1 ".BR ${MODEL} (1)")
expect(doc/${MODEL}.1 ".BR Third (1)")
expect(tests/listed/listed_programs.h "{\"Third\", \"${id}\", \"Programa Third\",")
# The program, its icons, manual page and screenshot, and what installs them.
expect(build.ninja "build bin/Third:")
expect(build.ninja "desktop/icons/256x256/apps/${id}.png")
expect(build.ninja "doc/Third.1.gz")
expect(build.ninja "build bin/make_screenshot_Third:")
expect(third/cmake_install.cmake "/bin\" TYPE EXECUTABLE FILES \"${build}/bin/Third\"")
expect(desktop/cmake_install.cmake "${id}.desktop")
expect(doc/cmake_install.cmake "doc/Third.1.gz")
# Its code checked as the others' is.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --show-only=json-v1 WORKING_DIRECTORY ${build}
  OUTPUT_FILE ${WORK}/tests.json COMMAND_ERROR_IS_FATAL ANY)
file(READ ${WORK}/tests.json tests)
foreach(text "\"tidy_third_main_cpp\"" "${source}/third/main.cpp")
  string(FIND "${tests}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Configured with Third, the tests do not name ${text}")
  endif()
endforeach()

# Out of the list, its folder stops configure; so does a part missing.
file(READ ${source}/programs.list list)
string(REPLACE "Third  alt+t  Programa Third\n" "" unlisted "${list}")
file(WRITE ${source}/programs.list "${unlisted}")
configure(status output)
if(status EQUAL 0 OR NOT output MATCHES "third/CMakeLists.txt makes the program Third, which programs.list does not name")
  message(FATAL_ERROR "An unlisted program's folder did not stop configure:\n${output}")
endif()
file(WRITE ${source}/programs.list "${list}")
file(REMOVE ${source}/third/icon.cpp)
configure(status output)
if(status EQUAL 0 OR NOT output MATCHES "programs.list names Third, but its folder lacks third/icon.cpp")
  message(FATAL_ERROR "A program without its icon did not stop configure:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
