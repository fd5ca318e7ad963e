# The project's identity, for a packager to override. A desktop looks each
# program up by its id, the prefix and the program's name: its menu entry,
# its icon, its Wayland app id and its software-centre listing.
set(MOUSEDEMOS_ID_PREFIX "io.github.mousedemos" CACHE STRING "Reverse-DNS prefix of the programs' ids")
set(MOUSEDEMOS_HOMEPAGE "https://github.com/mousedemos/mousedemos" CACHE STRING "The project's home page")
set(MOUSEDEMOS_SCREENSHOTS "https://raw.githubusercontent.com/mousedemos/mousedemos/main/doc/screenshots"
  CACHE STRING "Where software centres find the windows' screenshots")
set(MOUSEDEMOS_MAINTAINER "Mouse Demos maintainers <mousedemos@users.noreply.github.com>"
  CACHE STRING "Who answers for the programs, as name <address>")
# Who answers for the programs, and where: the listings' developer and the
# Windows installer's publisher.
if(NOT MOUSEDEMOS_MAINTAINER MATCHES "^(.+) <(.+)>$")
  message(FATAL_ERROR "MOUSEDEMOS_MAINTAINER is \"${MOUSEDEMOS_MAINTAINER}\", not name <address>")
endif()
set(developer_name "${CMAKE_MATCH_1}")
set(developer_address "${CMAKE_MATCH_2}")
