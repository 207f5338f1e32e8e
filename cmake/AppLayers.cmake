# The app's layers as libraries, and the checks that they depend only downward. The root CMakeLists.txt
# names the layers, lowest first.

# tervane_app_layer(<name> ON <lower>...): the library tervane_<name> of the sources under src/<name>/,
# linking the layers it sits on ("platform" is the engine). A layer without sources yet is an interface
# library that passes its lower layers on. Its files may include their own layer's headers and those of
# every layer below it.
function(tervane_app_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "ON")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  if(sources)
    add_library(tervane_${name} STATIC ${sources})
    tervane_link_layers(tervane_${name} PUBLIC ${LAYER_ON})
  else()
    add_library(tervane_${name} INTERFACE)
    tervane_link_layers(tervane_${name} INTERFACE ${LAYER_ON})
  endif()
  set(includes ${name})
  foreach(lower ${LAYER_ON})
    get_property(lowerIncludes GLOBAL PROPERTY TERVANE_LAYER_INCLUDES_${lower})
    list(APPEND includes ${lower} ${lowerIncludes})
  endforeach()
  list(REMOVE_DUPLICATES includes)
  set_property(GLOBAL PROPERTY TERVANE_LAYER_INCLUDES_${name} ${includes})
  set_property(GLOBAL APPEND PROPERTY TERVANE_APP_LAYERS ${name})
endfunction()

# tervane_link_layers(<target> <scope> <layer>...): links the layers whole, since their components
# register themselves from files that nothing else refers to.
function(tervane_link_layers target scope)
  foreach(layer ${ARGN})
    set(lib tervane_${layer})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${target} ${scope} ${lib})
    else()
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    endif()
  endforeach()
endfunction()

# The checks, built and run with the tests:
# - tervane_layer_link_<name> links one layer with only what lies below it, so a call into a layer above
#   breaks the build with the undefined symbol;
# - the test AppLayers.IncludeDirection reads the include lines of src/ and fails on any that points into
#   a layer above (an inline function or template reaches up without a link error), or on a folder of
#   src/ that is no layer.
function(tervane_check_app_layers)
  get_property(layers GLOBAL PROPERTY TERVANE_APP_LAYERS)
  set(table "platform:platform")
  foreach(layer ${layers})
    get_property(includes GLOBAL PROPERTY TERVANE_LAYER_INCLUDES_${layer})
    list(JOIN includes "," includesText)
    string(APPEND table "|${layer}:${includesText}")
    get_target_property(type tervane_${layer} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_executable(tervane_layer_link_${layer} ${CMAKE_SOURCE_DIR}/cmake/LayerLinkCheck.cpp)
      tervane_link_layers(tervane_layer_link_${layer} PRIVATE ${layer})
      # Never run; only its link matters.
      target_link_options(tervane_layer_link_${layer} PRIVATE -s)
    endif()
  endforeach()
  list(JOIN layers "," everything)
  string(APPEND table "|app:app,platform,${everything}")
  add_test(NAME AppLayers.IncludeDirection
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLAYERS=${table}
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake)
  set_tests_properties(AppLayers.IncludeDirection PROPERTIES LABELS unit)
endfunction()
