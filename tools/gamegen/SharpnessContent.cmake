# The sharpness training's picture sets and resize sounds, drawn into its package's content.
add_executable(tervane_sharpness_content ${CMAKE_CURRENT_LIST_DIR}/SharpnessContent.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/Wav.cpp)
target_link_libraries(tervane_sharpness_content PRIVATE PkgConfig::TOOL_SDL)
set(SHARPNESS_CONTENT_DIR
    ${TERVANE_PACKAGE_CONTENT_DIR}/SharpnessTraining/Assets/HotUpdateResources/TrainGames/SharpnessTraining)
set(SHARPNESS_CONTENT_STAMP ${CMAKE_BINARY_DIR}/content/sharpness.stamp)
add_custom_command(
  OUTPUT ${SHARPNESS_CONTENT_STAMP}
  COMMAND tervane_sharpness_content ${SHARPNESS_CONTENT_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${SHARPNESS_CONTENT_STAMP}
  DEPENDS tervane_sharpness_content ${PACKAGE_CONTENT_STAMP}
  COMMENT "Drawing the sharpness training's pictures and sounds"
  VERBATIM)
