# Our own sources compile in unity batches: the files of one folder are glued together a few at a
# time, so the headers they share (JUCE's above all) are parsed once per batch instead of once per
# file. Batches stay within a folder, which keeps file-local names apart from unrelated code and
# leaves enough batches to keep every core busy.

option(OSTREL_UNITY "Compile our own sources in unity batches per folder" ON)
set(OSTREL_UNITY_BATCH_SIZE 6 CACHE STRING "Files of one folder per unity batch")

# ostrel_unity_batches(<target> [ONE_FOLDER] <source>...): puts the given sources of <target> into
# batches of at most OSTREL_UNITY_BATCH_SIZE files per folder; the target's other sources stay on their
# own. With ONE_FOLDER the sources batch as if they were in one folder (for trees of one file a folder).
# Files of one folder that include the same local support headers ("...Support.h", "...Util.h",
# "...Expect.h", "...Harness.h") batch together: test files bring their helpers' names into scope
# from those headers, so files with other helpers stay in other batches.
function(ostrel_unity_batches target)
    if(NOT OSTREL_UNITY)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    set(sources ${ARGN})
    set(one_folder OFF)
    if(sources AND "${ARGV1}" STREQUAL "ONE_FOLDER")
        list(REMOVE_AT sources 0)
        set(one_folder ON)
    endif()
    set(keys "")
    foreach(source IN LISTS sources)
        get_filename_component(folder "${source}" DIRECTORY)
        if(one_folder)
            set(folder "")
        endif()
        file(STRINGS "${source}" support REGEX "^#include \"[A-Za-z]+(Support|Util|Expect|Harness)\\.h\"")
        list(SORT support)
        string(MD5 key "${folder}|${support}")
        string(SUBSTRING "${key}" 0 8 key)
        set(key_of_${key} "${key_of_${key}};${source}")
        list(APPEND keys "${key}")
    endforeach()
    list(REMOVE_DUPLICATES keys)
    foreach(key IN LISTS keys)
        set(count 0)
        foreach(source IN LISTS key_of_${key})
            if(source STREQUAL "")
                continue()
            endif()
            math(EXPR batch "${count} / ${OSTREL_UNITY_BATCH_SIZE}")
            set_property(SOURCE "${source}" TARGET_DIRECTORY ${target}
                PROPERTY UNITY_GROUP "${target}_${key}_${batch}")
            math(EXPR count "${count} + 1")
        endforeach()
    endforeach()
endfunction()
