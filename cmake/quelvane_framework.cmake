# What every target that compiles framework code shares: the plug-in's shared code, the sanitizer
# harness and the plug-in hosting library. Tools and tests link one of those and inherit from it.

# Hosts store this in their projects: never change it.
set(QUELVANE_LV2_URI "https://vexoaudio.com/plugins/quelvane")

# The framework's compile definitions, PUBLIC on the target. CURL is 0 or 1 (or a generator
# expression); EXTRA adds what only that target needs.
function(quelvane_framework_definitions target)
    cmake_parse_arguments(arg "" "CURL" "EXTRA" ${ARGN})
    if(NOT DEFINED arg_CURL)
        message(FATAL_ERROR "quelvane_framework_definitions: say CURL 0 or 1")
    endif()
    target_compile_definitions(${target} PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=${arg_CURL}
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JucePlugin_LV2URI="${QUELVANE_LV2_URI}"
        QUELVANE_VERSION_STRING="${PROJECT_VERSION}"
        ${arg_EXTRA})
endfunction()

# The themes' fonts as the embedded resources VexoUiData; the files keep their release names in
# ui_kit/fonts, the copies take the resource names the look-and-feel asks for.
function(quelvane_add_ui_fonts)
    if(TARGET VexoUiData)
        return()
    endif()
    set(fonts ${PROJECT_SOURCE_DIR}/ui_kit/fonts)
    set(copies)
    foreach(pair
            HankenGrotesk-Regular.ttf:HankenGroteskVF.ttf
            JosefinSans-Regular.ttf:JosefinSansVF.ttf
            Orbitron-Regular.ttf:OrbitronVF.ttf
            Bitter-Regular.ttf:BitterVF.ttf
            ChakraPetch-Regular.ttf:ChakraPetchRegular.ttf
            EBGaramond-Regular.ttf:EBGaramondVF.ttf
            HankenGrotesk-Bold.ttf:HankenGroteskBold.ttf
            JosefinSans-Bold.ttf:JosefinSansBold.ttf
            Orbitron-Bold.ttf:OrbitronBold.ttf
            Bitter-Bold.ttf:BitterBold.ttf
            ChakraPetch-Bold.ttf:ChakraPetchBold.ttf
            EBGaramond-Bold.ttf:EBGaramondBold.ttf)
        string(REPLACE ":" ";" names ${pair})
        list(GET names 0 from)
        list(GET names 1 to)
        configure_file(${fonts}/${from} ${CMAKE_BINARY_DIR}/vexo_ui_fonts/${to} COPYONLY)
        list(APPEND copies ${CMAKE_BINARY_DIR}/vexo_ui_fonts/${to})
    endforeach()
    juce_add_binary_data(VexoUiData HEADER_NAME VexoUiData.h NAMESPACE VexoUiData SOURCES ${copies})
endfunction()
