# The shared code in layers, each an object library that sees its own folder and the folders of the
# layers below it, and nothing above, so an include in the wrong direction fails to build:
#
#   core       state hardening, strict UTF-8, the preset store, the parameter catalogue
#   ui_kit     look-and-feel, themes, fonts, preset bar          -> core
#   update     the update check                                   -> core
#   processor  parameters, state, programs, the audio processor   -> core, update, engine, programs
#   editor     the window                                         -> processor, ui_kit
#
# Their objects are folded into one archive, FRAMEWORK, which also compiles the framework modules
# once; the layers compile against its framework headers and definitions, so every translation unit
# sees the same framework. MODULES are the framework modules the archive compiles, PREFIX names the
# layer targets (one set per archive), UPDATE_URL is the endpoint the update check asks.
function(quelvane_add_layers)
    cmake_parse_arguments(arg "" "FRAMEWORK;PREFIX;UPDATE_URL" "MODULES" ${ARGN})
    set(fw ${arg_FRAMEWORK})
    set(p ${arg_PREFIX})
    set(root ${PROJECT_SOURCE_DIR})

    target_link_libraries(${fw} PRIVATE ${arg_MODULES})

    # The framework's headers and definitions as the archive compiles them. The headers come from the
    # modules, not the archive, whose include folders are the layers' own. SYSTEM: the framework's
    # inline code answers to its own warnings, not to the stricter ones our code takes.
    add_library(${p}framework_headers INTERFACE)
    foreach(module ${arg_MODULES})
        target_include_directories(${p}framework_headers SYSTEM INTERFACE
            $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_definitions(${p}framework_headers INTERFACE
        $<TARGET_PROPERTY:${fw},COMPILE_DEFINITIONS>)
    target_compile_options(${p}framework_headers INTERFACE
        $<TARGET_PROPERTY:${fw},COMPILE_OPTIONS>)

    # A plug-in exports its entry points only, so the layers hide their symbols as the archive does.
    get_target_property(visibility ${fw} CXX_VISIBILITY_PRESET)
    get_target_property(inlines_hidden ${fw} VISIBILITY_INLINES_HIDDEN)

    set(layers core ui_kit update processor editor)
    foreach(layer ${layers})
        file(GLOB sources CONFIGURE_DEPENDS ${root}/${layer}/*.cpp)
        # The program table builds on its own (quelvane_factory_programs): the benchmarks share it.
        list(REMOVE_ITEM sources ${root}/processor/factory_programs.cpp)
        add_library(${p}${layer} OBJECT ${sources})
        target_include_directories(${p}${layer} PUBLIC ${root}/${layer})
        target_link_libraries(${p}${layer} PRIVATE ${p}framework_headers)
        # JUCE 8's recommended warnings compare no floats exactly; ours only, not the framework's.
        target_compile_options(${p}${layer} PRIVATE -Wfloat-equal)
        target_compile_features(${p}${layer} PUBLIC cxx_std_17)
        if(visibility)
            set_target_properties(${p}${layer} PROPERTIES CXX_VISIBILITY_PRESET ${visibility})
        endif()
        if(inlines_hidden)
            set_target_properties(${p}${layer} PROPERTIES VISIBILITY_INLINES_HIDDEN ${inlines_hidden})
        endif()
    endforeach()

    # Untrusted states and presets are read by expat, which keeps its own limits.
    target_link_libraries(${p}core PRIVATE expat)
    target_link_libraries(${p}ui_kit PUBLIC ${p}core PRIVATE VexoUiData)
    target_link_libraries(${p}update PUBLIC ${p}core)
    target_link_libraries(${p}processor PUBLIC ${p}core ${p}update quelvane_engine quelvane_factory_programs)
    target_link_libraries(${p}editor PUBLIC ${p}processor ${p}ui_kit)

    # Only the checker needs the endpoint, so changing it rebuilds one file, not the framework.
    set_source_files_properties(${root}/update/update_checker.cpp PROPERTIES
        COMPILE_DEFINITIONS QUELVANE_UPDATE_URL="${arg_UPDATE_URL}")

    # Object files reach only the target that links them directly, so the archive links every layer.
    foreach(layer ${layers})
        target_link_libraries(${fw} PUBLIC ${p}${layer})
    endforeach()
endfunction()
