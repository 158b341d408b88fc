# The manual page names every option the built binary's --help lists, and its version.
#   cmake -DAPPLICATION=... -DMANUAL=... -DVERSION=... -P ManualNamesEveryOption.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        ${APPLICATION} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${APPLICATION} --help ended with ${status}")
endif()

file(READ ${MANUAL} page)
# The roff text as a reader sees it: escaped hyphens are hyphens, font changes and spacing marks are nothing.
string(REPLACE "\\-" "-" page "${page}")
string(REGEX REPLACE "\\\\f[BIRP]|\\\\[,/]" "" page "${page}")

string(REGEX MATCHALL "\n  -[^\n]*" rows "${help}")
set(options)
foreach(row ${rows})
  string(REGEX REPLACE "^\n +([^ ]+( <[^>]+>)?(, [^ ]+( <[^>]+>)?)*)  .*$" "\\1" typed "${row}")
  string(REGEX MATCHALL "--?[a-zA-Z][a-zA-Z-]*" names "${typed}")
  list(APPEND options ${names})
endforeach()
if(NOT "--help" IN_LIST options)
  message(FATAL_ERROR "no option read from --help (${options}); its layout changed:\n${help}")
endif()

string(FIND "${page}" ".SH OPTIONS" start)
if(start LESS 0)
  message(FATAL_ERROR "the manual page has no OPTIONS section:\n${page}")
endif()
string(SUBSTRING "${page}" ${start} -1 optionsSection)
foreach(option ${options})
  string(REGEX MATCH "(^|[^-a-zA-Z])${option}([^-a-zA-Z]|$)" found "${optionsSection}")
  if(NOT found)
    message(SEND_ERROR "the manual page does not name ${option}")
  endif()
endforeach()
string(FIND "${page}" "Sonvarex ${VERSION}" versionAt)
if(versionAt LESS 0)
  message(SEND_ERROR "the manual page does not name the version ${VERSION}")
endif()
message(STATUS "the manual page names ${options}")
