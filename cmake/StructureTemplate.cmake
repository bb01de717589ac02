# The built-in structure template: a small tool built from the repository expands the readable
# template source into the Base64 pieces the plug-in carries (a generated source in the build tree).

set(OSTREL_TEMPLATE_SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/src/resources/template/StructureTemplate.xml")
add_executable(ostrel_structure_template_gen
    src/resources/template/generator/StructureTemplateGen.cxx
    src/engine/slot/FX_Layout.cpp
    src/engine/slot/FX_ParamCounts.cpp
    src/engine/slot/FX_ParamTable_Own.cpp
    src/engine/slot/FX_ParamTable_13_20.cpp
    src/engine/slot/FX_ParamTable_Library.cpp
    src/modulation/SG_XML_Keys.cpp)
set_source_files_properties(src/resources/template/generator/StructureTemplateGen.cxx PROPERTIES LANGUAGE CXX)
target_include_directories(ostrel_structure_template_gen PRIVATE src)
target_compile_options(ostrel_structure_template_gen PRIVATE -Wall -Wextra)

set(OSTREL_TEMPLATE_CPP "${CMAKE_BINARY_DIR}/generated/resources/StructureTemplatePieces.cpp")
add_custom_command(
    OUTPUT "${OSTREL_TEMPLATE_CPP}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated/resources"
    COMMAND ostrel_structure_template_gen "${OSTREL_TEMPLATE_SOURCE}" "${OSTREL_TEMPLATE_CPP}"
    DEPENDS ostrel_structure_template_gen "${OSTREL_TEMPLATE_SOURCE}"
    COMMENT "Generating the built-in structure template"
    VERBATIM)
target_sources(VEXOOstrel15 PRIVATE "${OSTREL_TEMPLATE_CPP}")

# The generator accepts a small valid source and refuses broken ones with a message naming the fault
# (the content of the real template is checked in test_engine).
if(OSTREL_TESTS)
    enable_testing()
    set(_ostrel_template_fixtures "${CMAKE_CURRENT_SOURCE_DIR}/tests/engine/data")
    add_test(NAME StructureTemplateGen.AcceptsMinimalSource
        COMMAND ostrel_structure_template_gen "${_ostrel_template_fixtures}/template_minimal.xml"
                "${CMAKE_BINARY_DIR}/generated/resources/template_minimal.cpp")
    foreach(_case
            "two_masters|follows two masters"
            "host_twice|host index 1 given twice"
            "outside_grid|outside the panel grid"
            "unknown_parameter|which the chain does not have"
            "unclosed|closes <SLOTS>"
            "lock_without_preset|a lock group only acts on a node that presets store"
            "triggers_not_lfo|only a generator in LFO mode"
            "steps_out_of_range|steps lies strictly between 0 and 1")
        string(REPLACE "|" ";" _parts "${_case}")
        list(GET _parts 0 _name)
        list(GET _parts 1 _message)
        add_test(NAME StructureTemplateGen.Refuses_${_name}
            COMMAND ostrel_structure_template_gen "${_ostrel_template_fixtures}/template_${_name}.xml"
                    "${CMAKE_BINARY_DIR}/generated/resources/template_${_name}.cpp")
        set_tests_properties(StructureTemplateGen.Refuses_${_name} PROPERTIES
            PASS_REGULAR_EXPRESSION "${_message}" LABELS unit)
    endforeach()
    set_tests_properties(StructureTemplateGen.AcceptsMinimalSource PROPERTIES LABELS unit)
endif()
