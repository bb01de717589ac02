# The editor's fonts, embedded at build time from the Debian font packages (fonts-inter-variable,
# fonts-liberation, fonts-dejavu-extra; scripts/deps.sh installs them) so that the editor draws the
# same glyphs on every machine. Their licences are in src/resources/fonts/.
set(OSTREL_FONT_FILES
    /usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf
    /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf
    /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf
    /usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf
    /usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf
    /usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf
    /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf
    /usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf)
foreach(font IN LISTS OSTREL_FONT_FILES)
    if(NOT EXISTS "${font}")
        message(FATAL_ERROR "Font ${font} is missing: run scripts/deps.sh")
    endif()
endforeach()
juce_add_binary_data(ostrel_editor_fonts NAMESPACE KALB_FontData HEADER_NAME KALB_FontData.h
    SOURCES ${OSTREL_FONT_FILES})
target_link_libraries(VEXOOstrel15 PRIVATE ostrel_editor_fonts)
