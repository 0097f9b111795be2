# The layers stay apart in two ways: every include of a layer's folder stays
# within it and below (a test, cmake/CheckLayers.cmake), and every library
# links with nothing but the libraries it declares. A static library hides a
# missing dependency until a program happens to pull in the object that needs
# it, so each one is linked whole into a program of its own.
function(brokel_layer_checks)
  if(BROKEL_FUZZ)
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/layer_checks/main.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "int main() { return 0; }\n")
  foreach(library IN LISTS ARGN)
    add_executable(${library}_links_alone ${stub})
    set_target_properties(${library}_links_alone PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer_checks)
    target_link_libraries(${library}_links_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endforeach()

  if(BROKEL_SANITIZE)
    return()
  endif()
  set(check ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  add_test(NAME SourceLayers.IncludesStayWithinTheirLayer
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${check})
  # The check itself, on a small tree with offences of each kind beside
  # includes it must let pass.
  set(tree ${CMAKE_BINARY_DIR}/layer_checks/tree)
  file(CONFIGURE OUTPUT ${tree}/platform/Host.cpp CONTENT "#include <SDL2/SDL.h>\n#include \"platform/Log.h\"\n")
  file(CONFIGURE OUTPUT ${tree}/platform/sdl/Up.cpp CONTENT "#include \"engine/CSprite.h\"\n")
  file(CONFIGURE OUTPUT ${tree}/engine/Up.h
       CONTENT "#include <cstdint>\n  #  include \"adventure/CButton.h\"\n// #include \"scenes/CMap.h\"\n")
  file(CONFIGURE OUTPUT ${tree}/scenes/rules/Host.h CONTENT "#include <SDL2/SDL.h>\n#include \"adventure/SceneId.h\"\n")
  file(CONFIGURE OUTPUT ${tree}/frontend/Fixture.cpp CONTENT "#include \"tests/fixtures/DataFiles.h\"\n")
  file(CONFIGURE OUTPUT ${tree}/apps/Game/main.cpp CONTENT "#include \"scenes/GameScenes.h\"\n#include \"frontend/Form.h\"\n")
  set(expected
      "platform/sdl/Up.cpp includes engine/CSprite.h"
      "engine/Up.h includes adventure/CButton.h"
      "scenes/rules/Host.h includes the host header SDL2/SDL.h"
      "frontend/Fixture.cpp includes tests/fixtures/DataFiles.h")
  add_test(NAME SourceLayers.CheckNamesEveryOffence
           COMMAND ${CMAKE_COMMAND} -DROOT=${tree} "-DEXPECT=${expected}" -P ${check})
  set_tests_properties(SourceLayers.IncludesStayWithinTheirLayer SourceLayers.CheckNamesEveryOffence
                       PROPERTIES LABELS layers)
endfunction()
