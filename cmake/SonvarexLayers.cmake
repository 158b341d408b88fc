# Each layer's headers are reached as "<prefix>/X.h" through an include root of its own that holds that layer
# alone. A target sees only the roots of what it links, so a lower layer that includes a higher layer's header
# fails to build.
function(sonvarex_expose_headers target prefix source_dir)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${prefix} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${prefix})
    file(CREATE_LINK ${source_dir} ${root}/${prefix} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Precompiled headers: the JSON library, GoogleTest and Qt take most of a translation unit's compile time.
set(SONVAREX_PCH_core <algorithm> <functional> <map> <memory> <optional> <stdexcept> <string> <string_view> <vector>
    <nlohmann/json.hpp>)
set(SONVAREX_PCH_qt ${SONVAREX_PCH_core} <QBoxLayout> <QDialog> <QLabel> <QPainter> <QPointer> <QPushButton>
    <QString> <QWidget>)
# Qt's position-independent code makes a precompiled header of its own, even for the core headers alone.
set(SONVAREX_PCH_qtcore ${SONVAREX_PCH_core})
set(SONVAREX_PCH_test ${SONVAREX_PCH_core} <gmock/gmock.h> <gtest/gtest.h>)
set(SONVAREX_PCH_guitest ${SONVAREX_PCH_qt} <QTest> <gmock/gmock.h> <gtest/gtest.h>)
# The first target of a kind compiles its header; the later ones reuse it, since a precompiled Qt header costs as
# much as a dozen of our sources and every target of a kind is compiled with the same flags.
function(sonvarex_precompile target kind)
  if(NOT SONVAREX_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY SONVAREX_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${SONVAREX_PCH_${kind}})
    set_property(GLOBAL PROPERTY SONVAREX_PCH_OWNER_${kind} ${target})
  endif()
  # Every source includes its own moc file, so AUTOMOC's collection is empty; with GCC's precompiled header
  # that empty file would still cost seconds of deferred template work.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# A static library of one folder's sources (recursively), its headers exposed under the prefix; kind names its
# precompiled headers (core or qt).
function(sonvarex_layer target prefix kind)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources})
  sonvarex_expose_headers(${target} ${prefix} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE sonvarex_warnings)
  sonvarex_precompile(${target} ${kind})
endfunction()
