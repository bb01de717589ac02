# The front panel's fragment shaders, kept as GLSL sources and embedded at build time.
juce_add_binary_data(ostrel_panel_shaders NAMESPACE KALB_ShaderData HEADER_NAME KALB_ShaderData.h
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/resources/shaders/arc.frag)
target_link_libraries(VEXOOstrel15 PRIVATE ostrel_panel_shaders)
