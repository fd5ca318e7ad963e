# How everything the project builds is compiled, stated once: the language,
# the warnings, Qt's keywords and casts, the sanitizers and the hardening.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_compile_options(-Wall -Wextra -Wpedantic)
# Each program records only the libraries it calls: Qt's GUI library brings
# the OpenGL ones that its link interface names.
add_link_options(LINKER:--as-needed)
# Q_SIGNALS, Q_SLOTS and Q_EMIT, never words that other libraries define.
add_compile_definitions(QT_NO_KEYWORDS)
# The product's own code, forms and the programs, says how each text becomes
# a QString (add_product_library, add_program); the tests' tables of cases
# keep plain literals.
set(MOUSEDEMOS_PRODUCT_DEFINITIONS QT_NO_CAST_FROM_ASCII)

option(MOUSEDEMOS_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(MOUSEDEMOS_SANITIZERS)
  # Line tables (-g1) are all that a report's stack needs; full debug
  # information made each sanitized test take a quarter longer to compile.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
# Sanitized, by the preset or through CMAKE_CXX_FLAGS: what does not hold
# under the sanitizers (hardening, memory figures, valgrind) is left out.
if(MOUSEDEMOS_SANITIZERS OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(MOUSEDEMOS_SANITIZED TRUE)
else()
  set(MOUSEDEMOS_SANITIZED FALSE)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)
