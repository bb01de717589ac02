# JUCE's helper writes the LV2 bundle's dsp.ttl after the plug-in is linked; a small tool built from
# the repository then makes the parameters ports with their ranges, scale points and units (the
# units from the value texts the built plug-in gives it) and gives the plug-in its class (see
# tools/lv2_ttl_fix).

if(TARGET VEXOOstrel15_LV2)
    add_executable(ostrel_lv2_ttl_fix tools/lv2_ttl_fix/Lv2TtlFix.cxx)
    set_source_files_properties(tools/lv2_ttl_fix/Lv2TtlFix.cxx PROPERTIES LANGUAGE CXX)
    target_compile_options(ostrel_lv2_ttl_fix PRIVATE -Wall -Wextra)
    target_include_directories(ostrel_lv2_ttl_fix PRIVATE src)
    target_link_libraries(ostrel_lv2_ttl_fix PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(VEXOOstrel15_LV2 ostrel_lv2_ttl_fix)
    # A new tool relinks the bundle, so its step runs again.
    set_property(TARGET VEXOOstrel15_LV2 APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:ostrel_lv2_ttl_fix>)
    add_custom_command(TARGET VEXOOstrel15_LV2 POST_BUILD
        COMMAND ostrel_lv2_ttl_fix "$<TARGET_FILE_DIR:VEXOOstrel15_LV2>/dsp.ttl" "$<TARGET_FILE:VEXOOstrel15_LV2>"
        VERBATIM)
endif()
