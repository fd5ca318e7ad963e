# The programs, read from programs.list: MOUSEDEMOS_PROGRAMS holds their
# names, and for each name MOUSEDEMOS_<name>_FOLDER and _TITLE. The exit
# key is checked here for the shell scripts that read the list too.
# What a program's folder must hold is checked here, so that a program added
# to the list without a part, or a folder that makes a program the list does
# not name, stops configure instead of going unbuilt or unchecked.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/programs.list)
file(STRINGS ${PROJECT_SOURCE_DIR}/programs.list lines)

# What each program's folder holds besides its code: the desktop's menu
# entry, the software centre's listing and the manual page, as templates
# named after the program; the icon's drawing; what its screenshot shows.
set(program_parts @.desktop.in @.metainfo.xml.in @.1.in icon.cpp screenshot.cpp CMakeLists.txt)

# The folders that serve every program.
set(shared_folders bench cmake debian desktop doc forms scripts tests)

set(MOUSEDEMOS_PROGRAMS "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  # A title is printable text without quotes or backslashes, as the tests,
  # the shell scripts and the package's test take it.
  if(NOT line MATCHES "^([A-Za-z][A-Za-z0-9]*)[ \t]+([a-z]+\\+[a-z0-9])[ \t]+([^\"\\\\]*[^ \t\"\\\\])[ \t]*$")
    message(FATAL_ERROR "programs.list: \"${line}\" is not NAME KEY TITLE, such as \"Move alt+e Programa Move\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  if(name IN_LIST MOUSEDEMOS_PROGRAMS)
    message(FATAL_ERROR "programs.list names ${name} twice")
  endif()
  string(TOLOWER ${name} folder)
  if(folder IN_LIST shared_folders)
    message(FATAL_ERROR "programs.list: ${name}'s folder would be ${folder}/, which holds ${folder} of every program")
  endif()
  set(MOUSEDEMOS_${name}_FOLDER ${folder})
  set(MOUSEDEMOS_${name}_TITLE "${CMAKE_MATCH_3}")
  list(APPEND MOUSEDEMOS_PROGRAMS ${name})
  set(missing "")
  foreach(part IN LISTS program_parts)
    string(REPLACE "@" "${name}" part "${part}")
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/${part})
      list(APPEND missing ${folder}/${part})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "programs.list names ${name}, but its folder lacks ${missing}")
  endif()
endforeach()
if(NOT MOUSEDEMOS_PROGRAMS)
  message(FATAL_ERROR "programs.list names no program")
endif()

# A folder that makes a program is in the list.
file(GLOB builds CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*/CMakeLists.txt)
foreach(file IN LISTS builds)
  file(STRINGS ${file} makes REGEX "^[ \t]*add_program\\(")
  cmake_path(GET file PARENT_PATH folder)
  cmake_path(GET folder FILENAME folder)
  foreach(call IN LISTS makes)
    string(REGEX REPLACE "^[ \t]*add_program\\([ \t]*([^ \t)]+).*" "\\1" name "${call}")
    if(NOT name IN_LIST MOUSEDEMOS_PROGRAMS OR NOT MOUSEDEMOS_${name}_FOLDER STREQUAL folder)
      message(FATAL_ERROR "${folder}/CMakeLists.txt makes the program ${name}, which programs.list does not name "
        "(as \"${name} KEY TITLE\", in the folder ${folder}/)")
    endif()
  endforeach()
endforeach()
