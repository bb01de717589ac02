# JUCE 7.0.5's VST3 client copies each input bus's channel mapping (it holds a std::vector) in every
# process call: one heap allocation per block on the host's audio thread. The VST3 build compiles
# against a copy of that header which takes the mapping by reference, the one line that differs.
# A JUCE whose header no longer has that line is used as it is.

if(TARGET VEXOOstrel15_VST3)
    set(_ostrel_vst3_common "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_ostrel_vst3_common}")
    file(READ "${_ostrel_vst3_common}" _ostrel_text)
    string(REPLACE "const auto mapping = map[busIndex];" "const auto& mapping = map[busIndex];"
        _ostrel_fixed "${_ostrel_text}")
    if(NOT _ostrel_fixed STREQUAL _ostrel_text)
        set(_ostrel_fix_dir "${CMAKE_BINARY_DIR}/juce_fixes")
        set(_ostrel_fix_file "${_ostrel_fix_dir}/juce_audio_processors/format_types/juce_VST3Common.h")
        set(_ostrel_old "")
        if(EXISTS "${_ostrel_fix_file}")
            file(READ "${_ostrel_fix_file}" _ostrel_old)
        endif()
        # Written only when it changes, so that a new configure does not rebuild the wrapper.
        if(NOT _ostrel_old STREQUAL _ostrel_fixed)
            file(WRITE "${_ostrel_fix_file}" "${_ostrel_fixed}")
        endif()
        target_include_directories(VEXOOstrel15_VST3 BEFORE PRIVATE "${_ostrel_fix_dir}")
    endif()
endif()
