# The factory presets: a small tool built from the repository turns the readable description into
# the preset texts the plug-in carries (a generated source in the build tree). The tool uses only
# JUCE's core module and the plug-in's own label texts, which it needs to read values written as
# the panel shows them.

set(OSTREL_FACTORY_PRESETS_SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/src/resources/presets/FactoryPresets.xml")
file(GLOB OSTREL_LABEL_SOURCES CONFIGURE_DEPENDS src/labels/*.cpp)

juce_add_console_app(ostrel_factory_preset_gen PRODUCT_NAME "ostrel_factory_preset_gen")
target_sources(ostrel_factory_preset_gen PRIVATE
    src/resources/presets/generator/FactoryPresetGen.cxx ${OSTREL_LABEL_SOURCES}
    # The library-unit texts come from the units' descriptors, found through the registry.
    src/effects/library/LibraryUnitRegistry.cpp)
set_source_files_properties(src/resources/presets/generator/FactoryPresetGen.cxx PROPERTIES LANGUAGE CXX)
target_include_directories(ostrel_factory_preset_gen PRIVATE src)
target_compile_definitions(ostrel_factory_preset_gen PRIVATE
    JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_DISPLAY_SPLASH_SCREEN=0)
target_link_libraries(ostrel_factory_preset_gen PRIVATE ostrel_dsp juce::juce_core juce::juce_recommended_config_flags)
if(OSTREL_SANITIZE)
    # Runs once in the build for a moment: compiled at -O1, not the build type's -O3.
    target_compile_options(ostrel_factory_preset_gen PRIVATE -O1)
endif()

set(OSTREL_FACTORY_PRESETS_CPP "${CMAKE_BINARY_DIR}/generated/resources/FactoryPresetBundle.cpp")
add_custom_command(
    OUTPUT "${OSTREL_FACTORY_PRESETS_CPP}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated/resources"
    COMMAND ostrel_factory_preset_gen "${OSTREL_FACTORY_PRESETS_SOURCE}" "${OSTREL_FACTORY_PRESETS_CPP}"
    DEPENDS ostrel_factory_preset_gen "${OSTREL_FACTORY_PRESETS_SOURCE}"
    COMMENT "Generating the factory presets"
    VERBATIM)
target_sources(VEXOOstrel15 PRIVATE "${OSTREL_FACTORY_PRESETS_CPP}")
