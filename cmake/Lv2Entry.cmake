# The LV2 build's entry points are our own (src/lv2): they put the parameter ports after JUCE's
# and hand everything else to JUCE's LV2 client, which is built with its entry points renamed.
# (The other formats compile the same client file empty, so the renaming reaches only the LV2 build.)

if(TARGET VEXOOstrel15_LV2)
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
        PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=juce_lv2_descriptor;lv2ui_descriptor=juce_lv2ui_descriptor")
    target_sources(VEXOOstrel15_LV2 PRIVATE src/lv2/Lv2Entry.cpp src/lv2/Lv2Transport.cpp)
    set_source_files_properties(src/lv2/Lv2Entry.cpp src/lv2/Lv2Transport.cpp PROPERTIES COMPILE_OPTIONS "${OSTREL_OWN_COMPILE_OPTIONS}")
endif()
