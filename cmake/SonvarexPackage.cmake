# What a system install holds besides the binaries: the manual page made from the built binary's --help, the
# software centres' metadata, the Debian changelog and copyright; and the Debian package of the whole (CPack):
#   cpack --config build/CPackConfig.cmake -B build/package     (scripts/package does it)

set(SONVAREX_PACKAGE_MAINTAINER "The Sonvarex makers <${SONVAREX_EMAIL}>")

# The Debian changelog's date: RFC 5322 with its day name (Sakamoto's rule), from the ISO date of the release.
function(sonvarex_rfc2822_date iso out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${iso}")
  if(NOT matched)
    message(FATAL_ERROR "SONVAREX_RELEASE_DATE is not YYYY-MM-DD: ${iso}")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} dayName)
  list(GET months ${index} monthName)
  set(${out} "${dayName}, ${CMAKE_MATCH_3} ${monthName} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()
sonvarex_rfc2822_date(${SONVAREX_RELEASE_DATE} SONVAREX_RELEASE_DATE_RFC2822)

set(SONVAREX_METAINFO ${CMAKE_BINARY_DIR}/package-files/org.example.sonvarex.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/assets/org.example.sonvarex.metainfo.xml.in ${SONVAREX_METAINFO} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/assets/debian/changelog.in ${CMAKE_BINARY_DIR}/package-files/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/assets/debian/copyright.in ${CMAKE_BINARY_DIR}/package-files/copyright @ONLY)

# Debian compresses manual pages and changelogs, without a time stamp, so that a rebuild is byte for byte the same.
find_program(SONVAREX_GZIP gzip REQUIRED)
set(SONVAREX_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package-files/changelog.gz)
add_custom_command(OUTPUT ${SONVAREX_CHANGELOG_GZ}
  COMMAND ${SONVAREX_GZIP} -9nfk ${CMAKE_BINARY_DIR}/package-files/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/package-files/changelog VERBATIM)
set(SONVAREX_PACKAGE_FILES ${SONVAREX_CHANGELOG_GZ})

install(FILES ${SONVAREX_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/package-files/copyright ${SONVAREX_CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page is the built binary's own --help, so the two cannot drift apart. Without help2man a build
# still succeeds and installs no manual page; scripts/package needs one.
find_program(SONVAREX_HELP2MAN help2man)
if(SONVAREX_BUILD_UI AND SONVAREX_HELP2MAN)
  set(SONVAREX_MANUAL ${CMAKE_BINARY_DIR}/package-files/sonvarex.1)
  add_custom_command(OUTPUT ${SONVAREX_MANUAL} ${SONVAREX_MANUAL}.gz
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 --unset=LANGUAGE --unset=DISPLAY --unset=WAYLAND_DISPLAY
            ${SONVAREX_HELP2MAN} --no-info --include=${CMAKE_SOURCE_DIR}/assets/sonvarex.h2m
            --output=${SONVAREX_MANUAL} $<TARGET_FILE:sonvarex>
    COMMAND ${SONVAREX_GZIP} -9nfk ${SONVAREX_MANUAL}
    DEPENDS sonvarex ${CMAKE_SOURCE_DIR}/assets/sonvarex.h2m VERBATIM)
  list(APPEND SONVAREX_PACKAGE_FILES ${SONVAREX_MANUAL}.gz)
  install(FILES ${SONVAREX_MANUAL}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(SONVAREX_BUILD_UI)
  message(STATUS "help2man not found: no manual page")
endif()
add_custom_target(sonvarex_package_files ALL DEPENDS ${SONVAREX_PACKAGE_FILES})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonvarex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SONVAREX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measure and analyse vibration and sound with USB sensors")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${SONVAREX_WEB_HOST}/")
# CPack puts the summary before it as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Sonvarex measures and analyses vibration and sound with USB sensors that
present themselves as audio inputs: digital accelerometers, signal
conditioners with analogue transducers, and microphones. It shows live time
signals, FFT spectra and octave band spectra, records WAV files that carry the
sensor's identity and calibration, replays, cuts and exports them, and
calibrates sensors.")
# The run-time libraries the binaries link, as dpkg-shlibdeps finds them; never a development package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese texts need a CJK font and Qt's own Chinese texts; neither is a library the binaries link.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
