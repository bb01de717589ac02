# Unicode character tables of the UTF-8 utilities, generated at build time from the Unicode
# Character Database (Debian package unicode-data) by a small tool built from the repository.

set(OSTREL_UNICODE_DATA "/usr/share/unicode/UnicodeData.txt" CACHE FILEPATH
    "UnicodeData.txt of the Unicode Character Database (Debian package unicode-data)")
if(NOT EXISTS "${OSTREL_UNICODE_DATA}")
    message(FATAL_ERROR "UnicodeData.txt not found at ${OSTREL_UNICODE_DATA}: "
        "install the unicode-data package or set OSTREL_UNICODE_DATA")
endif()

add_executable(ostrel_unicode_table_gen src/dsp/vbase/txt/unicode/generator/UnicodeTableGen.cxx)
set_source_files_properties(src/dsp/vbase/txt/unicode/generator/UnicodeTableGen.cxx PROPERTIES LANGUAGE CXX)
target_compile_options(ostrel_unicode_table_gen PRIVATE -Wall -Wextra)

set(OSTREL_UNICODE_TABLES_CPP "${CMAKE_BINARY_DIR}/generated/dsp/CharDataTables.cpp")
add_custom_command(
    OUTPUT "${OSTREL_UNICODE_TABLES_CPP}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated/dsp"
    COMMAND ostrel_unicode_table_gen "${OSTREL_UNICODE_DATA}" "${OSTREL_UNICODE_TABLES_CPP}"
    DEPENDS ostrel_unicode_table_gen "${OSTREL_UNICODE_DATA}"
    COMMENT "Generating the Unicode character tables"
    VERBATIM)
target_sources(ostrel_dsp PRIVATE "${OSTREL_UNICODE_TABLES_CPP}")

# The generator accepts a small file with a code point range and refuses a malformed one (the
# content of the real tables is checked in test_dsp).
if(OSTREL_TESTS)
    enable_testing()
    set(_ostrel_ucd_fixtures "${CMAKE_CURRENT_SOURCE_DIR}/tests/dsp/foundation/data")
    add_test(NAME UnicodeTableGen.ReadsRangesOfSmallFile
        COMMAND ostrel_unicode_table_gen "${_ostrel_ucd_fixtures}/UnicodeDataSmall.txt"
                "${CMAKE_BINARY_DIR}/generated/dsp/CharDataSmall.cpp")
    add_test(NAME UnicodeTableGen.RejectsMalformedLine
        COMMAND ostrel_unicode_table_gen "${_ostrel_ucd_fixtures}/UnicodeDataMalformed.txt"
                "${CMAKE_BINARY_DIR}/generated/dsp/CharDataMalformed.cpp")
    set_tests_properties(UnicodeTableGen.RejectsMalformedLine PROPERTIES WILL_FAIL TRUE)
endif()
