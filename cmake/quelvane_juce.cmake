# The one place that decides which framework tree every target compiles: the installed JUCE
# modules, copied into the build tree with the project's fixes for that release
# (cmake/juce_patches/<version>) applied. The installed package is never touched. A release the
# project has no fixes for is used as installed, with a warning. Afterwards
# find_package(JUCE CONFIG REQUIRED) anywhere in the project loads the chosen tree.

# The modules folder an installed JUCE config defines, asked of find_package itself in a project of
# its own (the config defines targets, so this project can load only one), and remembered per config.
function(quelvane_installed_juce_modules config_dir out_var)
    if(QUELVANE_INSTALLED_JUCE_MODULES AND QUELVANE_INSTALLED_JUCE_MODULES_OF STREQUAL config_dir)
        set(${out_var} ${QUELVANE_INSTALLED_JUCE_MODULES} PARENT_SCOPE)
        return()
    endif()
    set(probe ${CMAKE_BINARY_DIR}/juce-probe)
    file(REMOVE_RECURSE ${probe})
    file(WRITE ${probe}/CMakeLists.txt
        "cmake_minimum_required(VERSION 3.22)\n"
        "project(juce_probe LANGUAGES C CXX)\n"
        "find_package(JUCE CONFIG REQUIRED)\n"
        "file(WRITE \"${probe}/modules.txt\" \"\${JUCE_MODULES_DIR}\")\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${probe} -B ${probe}/build -DJUCE_DIR=${config_dir}
                            -G ${CMAKE_GENERATOR} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                            -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT failed AND EXISTS ${probe}/modules.txt)
        file(READ ${probe}/modules.txt modules)
    endif()
    if(failed OR NOT IS_DIRECTORY "${modules}")
        message(FATAL_ERROR "The JUCE config in ${config_dir} names no modules folder:\n${out}")
    endif()
    file(REMOVE_RECURSE ${probe})
    set(QUELVANE_INSTALLED_JUCE_MODULES ${modules} CACHE INTERNAL "")
    set(QUELVANE_INSTALLED_JUCE_MODULES_OF ${config_dir} CACHE INTERNAL "")
    set(${out_var} ${modules} PARENT_SCOPE)
endfunction()

function(quelvane_use_patched_juce)

    # Where the installed package's config lives; JUCE_DIR is ours after the first configure, so the
    # installed one is remembered under its own name. A JUCE_DIR given before that is the installed one.
    if(NOT QUELVANE_INSTALLED_JUCE_DIR AND EXISTS "${JUCE_DIR}/JUCEConfig.cmake")
        string(FIND "${JUCE_DIR}" "${CMAKE_BINARY_DIR}/" inBuildTree)
        if(NOT inBuildTree EQUAL 0)
            set(QUELVANE_INSTALLED_JUCE_DIR ${JUCE_DIR} CACHE PATH "The installed framework's CMake config folder")
        endif()
    endif()
    if(NOT QUELVANE_INSTALLED_JUCE_DIR)
        file(GLOB candidates LIST_DIRECTORIES true
            /usr/lib/cmake/JUCE-* /usr/lib/*/cmake/JUCE-*
            /usr/local/lib/cmake/JUCE-* /usr/local/lib/*/cmake/JUCE-*
            /opt/homebrew/lib/cmake/JUCE-*)
        foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
            file(GLOB more LIST_DIRECTORIES true ${prefix}/lib/cmake/JUCE-* ${prefix}/lib/*/cmake/JUCE-*)
            list(APPEND candidates ${more})
        endforeach()
        list(FILTER candidates EXCLUDE REGEX "^${CMAKE_BINARY_DIR}/")
        list(SORT candidates COMPARE NATURAL ORDER DESCENDING)
        foreach(dir IN LISTS candidates)
            if(EXISTS ${dir}/JUCEConfig.cmake)
                set(QUELVANE_INSTALLED_JUCE_DIR ${dir} CACHE PATH "The installed framework's CMake config folder")
                break()
            endif()
        endforeach()
    endif()
    if(NOT EXISTS "${QUELVANE_INSTALLED_JUCE_DIR}/JUCEConfig.cmake")
        message(FATAL_ERROR "JUCE not found (Debian: juce-modules-source); give its config folder as "
            "-DQUELVANE_INSTALLED_JUCE_DIR=...")
    endif()

    include(${QUELVANE_INSTALLED_JUCE_DIR}/JUCEConfigVersion.cmake)
    set(installed_version ${PACKAGE_VERSION})
    quelvane_installed_juce_modules(${QUELVANE_INSTALLED_JUCE_DIR} installed_modules)

    # The fixes are written against one release each: a folder per release.
    set(patch_root ${PROJECT_SOURCE_DIR}/cmake/juce_patches)
    set(QUELVANE_JUCE_PATCH_DIR ${patch_root}/${installed_version})
    file(GLOB patches CONFIGURE_DEPENDS ${QUELVANE_JUCE_PATCH_DIR}/*.patch)
    list(SORT patches)
    if(NOT patches)
        file(GLOB releases LIST_DIRECTORIES true RELATIVE ${patch_root} ${patch_root}/*)
        list(FILTER releases INCLUDE REGEX "^[0-9]")
        list(JOIN releases ", " releases)
        message(WARNING "The project has framework fixes for JUCE ${releases}, none for the installed "
            "${installed_version}: its modules (${installed_modules}) are used as they are. Check what the "
            "fixes in cmake/juce_patches mend against this release.")
        set(JUCE_DIR ${QUELVANE_INSTALLED_JUCE_DIR} CACHE PATH "The framework tree every target uses" FORCE)
        set(QUELVANE_JUCE_MODULES_DIR ${installed_modules} PARENT_SCOPE)
        return()
    endif()
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    # The copy is renewed when the release, any patch, or the way this file makes it changes.
    file(SHA256 ${CMAKE_CURRENT_FUNCTION_LIST_FILE} maker)
    set(fingerprint "${installed_version}:${installed_modules}:${maker}")
    foreach(p IN LISTS patches)
        file(SHA256 ${p} hash)
        string(APPEND fingerprint ":${hash}")
    endforeach()
    set(tree ${CMAKE_BINARY_DIR}/juce)
    set(stamp ${tree}/patched.stamp)
    set(previous "")
    if(EXISTS ${stamp})
        file(READ ${stamp} previous)
    endif()
    if(NOT previous STREQUAL fingerprint)
        find_program(QUELVANE_PATCH_PROGRAM patch REQUIRED)
        message(STATUS "Framework: copying ${installed_modules} and applying ${QUELVANE_JUCE_PATCH_DIR}")
        file(REMOVE_RECURSE ${tree})
        # From the real folder: a modules folder reached through a link would otherwise be copied as the
        # link, and the fixes applied to the installed files through it.
        get_filename_component(real_modules ${installed_modules} REALPATH)
        file(COPY ${real_modules}/ DESTINATION ${tree}/modules)
        if(IS_SYMLINK ${tree}/modules OR NOT IS_DIRECTORY ${tree}/modules)
            message(FATAL_ERROR "Copying ${installed_modules} gave no folder of its own in ${tree}")
        endif()
        foreach(p IN LISTS patches)
            # --binary: the module sources have CRLF line endings, and so do the patches' lines.
            execute_process(
                COMMAND ${QUELVANE_PATCH_PROGRAM} -p1 --binary --forward --batch --no-backup-if-mismatch
                        --reject-file=- -d ${tree}/modules -i ${p}
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
            if(failed)
                file(REMOVE_RECURSE ${tree})
                message(FATAL_ERROR "Framework fix ${p} does not apply to ${installed_modules}:\n${out}")
            endif()
            get_filename_component(name ${p} NAME)
            message(STATUS "Framework: applied ${name}")
        endforeach()
        # The installed config with the modules pointing at the copy; its helpers stay where they are.
        # The config spells the modules folder as it likes (a path, or one under its own prefix), so
        # that spelling is what is replaced.
        file(READ ${QUELVANE_INSTALLED_JUCE_DIR}/JUCEConfig.cmake installed_config)
        if(NOT installed_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
            message(FATAL_ERROR "${QUELVANE_INSTALLED_JUCE_DIR}/JUCEConfig.cmake sets no JUCE_MODULES_DIR to "
                "point at the patched copy")
        endif()
        string(REPLACE "${CMAKE_MATCH_1}" "${tree}/modules" config "${installed_config}")
        string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${QUELVANE_INSTALLED_JUCE_DIR}" config "${config}")
        file(WRITE ${tree}/cmake/JUCEConfig.cmake "${config}")
        configure_file(${QUELVANE_INSTALLED_JUCE_DIR}/JUCEConfigVersion.cmake ${tree}/cmake/JUCEConfigVersion.cmake COPYONLY)
        file(WRITE ${stamp} "${fingerprint}")
    endif()

    set(JUCE_DIR ${tree}/cmake CACHE PATH "The framework tree every target uses" FORCE)
    set(QUELVANE_JUCE_MODULES_DIR ${tree}/modules PARENT_SCOPE)
endfunction()
