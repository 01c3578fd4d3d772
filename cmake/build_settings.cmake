# The build settings of the program (cache variables) and the header that
# hands them to the code; included by the main build and the fuzz build.
# The version comes from the main project; a build of its own (fuzz/) reads
# it from there, so that the number is written down once.
if(DEFINED wordferry_VERSION)
  set(WFY_VERSION "${wordferry_VERSION}")
else()
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt _project_line REGEX "^project\\(wordferry VERSION ")
  string(REGEX MATCH "VERSION ([0-9.]+)" _ "${_project_line}")
  set(WFY_VERSION "${CMAKE_MATCH_1}")
endif()
if(NOT WFY_VERSION MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "The project version must be major.minor, not '${WFY_VERSION}'")
endif()

# Values the build chooses: the usage notification's robot and the banner notice.
set(WFY_RECIPIENT_TABLE "1:32767/1;2:32767/1;3:32767/1;4:32767/1" CACHE STRING
    "Node addresses of the usage notification robot, tried in this order (at most 20)")
set(WFY_RECIPIENT_NAME "Wordferry Robot" CACHE STRING
    "To name of the usage notification")
set(WFY_BANNER_NOTICE " Chat transcripts for the sysop, straight to NetMail" CACHE STRING
    "The 52 characters between the frames of the banner's second line")
string(LENGTH "${WFY_BANNER_NOTICE}" _notice_length)
if(NOT _notice_length EQUAL 52)
  message(FATAL_ERROR "WFY_BANNER_NOTICE must be exactly 52 characters, not ${_notice_length}")
endif()
list(LENGTH WFY_RECIPIENT_TABLE _recipient_count)
if(_recipient_count LESS 1 OR _recipient_count GREATER 20)
  message(FATAL_ERROR "WFY_RECIPIENT_TABLE must hold 1 to 20 addresses")
endif()
set(WFY_RECIPIENT_INITIALIZER "")
foreach(_address IN LISTS WFY_RECIPIENT_TABLE)
  string(APPEND WFY_RECIPIENT_INITIALIZER "\"${_address}\", ")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/../src/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
