# A Windows program's folder holds it and its libraries side by side.
if(WIN32)
  set(CMAKE_INSTALL_BINDIR .)
  enable_language(RC)
endif()
include(GNUInstallDirs)

# add_product_library(name sources...): a static library of the product,
# forms or a program's window.
function(add_product_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_definitions(${name} PRIVATE ${MOUSEDEMOS_PRODUCT_DEFINITIONS})
endfunction()

# The project's one version feeds every program's version record: an ELF note
# on Linux, a version resource on Windows, and the version Qt reports.
set(VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
if(PROJECT_VERSION_MINOR LESS 10)
  set(VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
endif()
string(REPLACE "." "," VERSION_COMMAS "${PROJECT_VERSION}")

# add_program(Name window_library): the executable Name from main.cpp beside
# the call, with its version record and its id as MOUSEDEMOS_APP_ID; on
# Windows a window program, no console, with the icon of desktop/. Its
# property MOUSEDEMOS_WINDOW names the window library, which draws its icon.
function(add_program PROGRAM window)
  add_executable(${PROGRAM} WIN32 main.cpp)
  # Made everywhere, so that the tests can compile it with a cross resource compiler.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROGRAM}.rc @ONLY)
  if(WIN32)
    # Qt gives its windows the icon that the program's resources name IDI_ICON1.
    set(icon ${PROJECT_BINARY_DIR}/desktop/${PROGRAM}.ico)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}_icon.rc "IDI_ICON1 ICON \"${icon}\"\n")
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}_icon.rc PROPERTIES OBJECT_DEPENDS ${icon})
    target_sources(${PROGRAM} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}.rc
      ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}_icon.rc)
    add_dependencies(${PROGRAM} icons)
  else()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version_note.cpp.in ${PROGRAM}_version_note.cpp @ONLY)
    target_sources(${PROGRAM} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}_version_note.cpp)
    # The dynamic loader looks up every symbol it binds at start-up, Qt's own
    # included, in the libraries in the order the program names them: first
    # the ones most of those symbols come from, and Qt Widgets, which few do,
    # after them. The sanitizers' runtime must come first instead.
    if(NOT MOUSEDEMOS_SANITIZED)
      target_link_options(${PROGRAM} PRIVATE LINKER:--push-state,--no-as-needed
        $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> -l:libc.so.6 -lstdc++ LINKER:--pop-state)
    endif()
  endif()
  target_link_libraries(${PROGRAM} PRIVATE ${window})
  set_target_properties(${PROGRAM} PROPERTIES MOUSEDEMOS_WINDOW ${window})
  target_compile_definitions(${PROGRAM} PRIVATE ${MOUSEDEMOS_PRODUCT_DEFINITIONS}
    MOUSEDEMOS_APP_ID="${MOUSEDEMOS_ID_PREFIX}.${PROGRAM}")
  install(TARGETS ${PROGRAM} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
