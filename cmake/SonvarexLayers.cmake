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
set(SONVAREX_PCH_test ${SONVAREX_PCH_core} <gmock/gmock.h> <gtest/gtest.h>)
set(SONVAREX_PCH_guitest ${SONVAREX_PCH_qt} <QTest> <gmock/gmock.h> <gtest/gtest.h>)
function(sonvarex_precompile target kind)
  if(SONVAREX_PCH)
    target_precompile_headers(${target} PRIVATE ${SONVAREX_PCH_${kind}})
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
