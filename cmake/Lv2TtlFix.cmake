# JUCE's helper writes the LV2 bundle's dsp.ttl after the plug-in is linked; a small tool built from
# the repository then puts the scale points of discrete parameters on their parameters' ranges and
# writes every range as decimals (see tools/lv2_ttl_fix).

if(TARGET VEXOOstrel15_LV2)
    add_executable(ostrel_lv2_ttl_fix tools/lv2_ttl_fix/Lv2TtlFix.cxx)
    set_source_files_properties(tools/lv2_ttl_fix/Lv2TtlFix.cxx PROPERTIES LANGUAGE CXX)
    target_compile_options(ostrel_lv2_ttl_fix PRIVATE -Wall -Wextra)
    add_dependencies(VEXOOstrel15_LV2 ostrel_lv2_ttl_fix)
    # A new tool relinks the bundle, so its step runs again.
    set_property(TARGET VEXOOstrel15_LV2 APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:ostrel_lv2_ttl_fix>)
    add_custom_command(TARGET VEXOOstrel15_LV2 POST_BUILD
        COMMAND ostrel_lv2_ttl_fix "$<TARGET_FILE_DIR:VEXOOstrel15_LV2>/dsp.ttl"
        VERBATIM)
endif()
