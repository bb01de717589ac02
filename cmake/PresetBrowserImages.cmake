# The preset browser's images, kept as SVG sources and embedded at build time.
file(GLOB OSTREL_BROWSER_IMAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/resources/images/*.svg)
juce_add_binary_data(ostrel_browser_images NAMESPACE KALB_ImageData HEADER_NAME KALB_ImageData.h
    SOURCES ${OSTREL_BROWSER_IMAGES})
target_link_libraries(VEXOOstrel15 PRIVATE ostrel_browser_images)
