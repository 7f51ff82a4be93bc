# One static library per folder; sources are picked up from the folder so adding a type
# never means editing the build.
function(kelvarin_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${name}/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${name}/*.h")
    if(sources)
        add_library(${name} STATIC ${sources} ${headers})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# Each area of Features/ stands on a floor and uses only the floors below it: its dependencies,
# the headers it includes from another area and the QML modules it imports. An area beside it (two
# sections) or above it stops the configuration, so neither a link nor a quiet include or import
# can tie two sections together. An area declared later has no floor yet and counts as above.
function(kelvarin_check_floors area floor dir deps)
    set(message_tail "an area uses only the floors below it, and sections never each other")
    foreach(dep IN LISTS deps)
        get_property(dep_floor GLOBAL PROPERTY KELVARIN_FLOOR_${dep})
        if(NOT "${dep_floor}" STREQUAL "" AND NOT dep_floor LESS floor)
            message(FATAL_ERROR "Feature ${area} (floor ${floor}) depends on ${dep} (floor ${dep_floor}): "
                "${message_tail}")
        endif()
    endforeach()
    # The same files kelvarin_feature globs (and watches) itself.
    file(GLOB files "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qml" "${dir}/*.js")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "^[ \t]*(#[ \t]*include[ \t]+\"Features/[A-Za-z]+/|import[ \t]+Kelvarin\\.)")
        foreach(line IN LISTS lines)
            # One test per branch: a failed second MATCHES would clear the first one's match.
            if(line MATCHES "Features/([A-Za-z]+)/")
                set(used "${CMAKE_MATCH_1}")
            elseif(line MATCHES "import[ \t]+Kelvarin\\.([A-Za-z]+)")
                set(used "${CMAKE_MATCH_1}")
            else()
                continue()
            endif()
            if(used STREQUAL area)
                continue()
            endif()
            get_property(used_floor GLOBAL PROPERTY KELVARIN_FLOOR_${used})
            if("${used_floor}" STREQUAL "" OR NOT used_floor LESS floor)
                if("${used_floor}" STREQUAL "")
                    set(used_floor "none yet")
                endif()
                file(RELATIVE_PATH shown "${dir}" "${file}")
                message(FATAL_ERROR "Feature ${area} (floor ${floor}) uses ${used} (floor ${used_floor}) in "
                    "${shown}: \"${line}\"; ${message_tail}")
            endif()
        endforeach()
    endforeach()
    set_property(GLOBAL PROPERTY KELVARIN_FLOOR_${area} ${floor})
endfunction()

# One Qt library and QML module per Features/<Area>: its C++ models (registered with QML_ELEMENT /
# QML_SINGLETON), its Qt-free logic and its QML views, imported as `Kelvarin.<Area>`. The target
# is named after the area. Resources land under qrc:/Kelvarin/<Area>/, which the application's
# import path "qrc:/" reaches. Views may also ship files under <Area>/assets/. FOLDER names a
# top-level folder in place of Features/<Area> for a library that is not a section. FLOOR is the
# area's floor (README, "Layout"); it uses only areas on lower floors.
function(kelvarin_feature area)
    cmake_parse_arguments(ARG "" "FOLDER;FLOOR" "DEPS" ${ARGN})
    set(dir "${PROJECT_SOURCE_DIR}/Features/${area}")
    if(ARG_FOLDER)
        set(dir "${PROJECT_SOURCE_DIR}/${ARG_FOLDER}")
    endif()
    if(NOT ARG_FLOOR MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "Feature ${area} names no FLOOR")
    endif()
    kelvarin_check_floors(${area} ${ARG_FLOOR} "${dir}" "${ARG_DEPS}")
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    file(GLOB qml_files CONFIGURE_DEPENDS "${dir}/*.qml" "${dir}/*.js")
    file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${dir}/assets/*")
    # QML compiled ahead of time costs most of a module's build; a quick local build may leave the
    # views to the engine's own compiler at run time (KELVARIN_QML_CACHEGEN=OFF).
    if(NOT KELVARIN_QML_CACHEGEN AND qml_files)
        set_source_files_properties(${qml_files} PROPERTIES QT_QML_SKIP_CACHEGEN TRUE)
    endif()
    # A view that opens with "pragma Singleton" is the module's singleton of that name.
    foreach(file IN LISTS qml_files)
        file(STRINGS "${file}" singleton LIMIT_COUNT 1 REGEX "^pragma Singleton")
        if(singleton)
            set_source_files_properties("${file}" PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
        endif()
    endforeach()
    # The files sit outside the calling folder: an alias keeps their path inside the module.
    foreach(file IN LISTS qml_files assets)
        file(RELATIVE_PATH alias "${dir}" "${file}")
        set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${alias}")
    endforeach()
    # A dependency on an area declared below this one that has no files yet is left out, so areas
    # can land in any order; any other name that is not a target is a mistake (a misspelling, or an
    # area above this one) and stops the configuration.
    get_property(declared GLOBAL PROPERTY KELVARIN_DECLARED_AREAS)
    set(deps)
    foreach(dep IN LISTS ARG_DEPS)
        if(TARGET ${dep})
            list(APPEND deps ${dep})
        elseif(NOT dep IN_LIST declared)
            message(FATAL_ERROR "Feature ${area} depends on \"${dep}\", which is neither a target nor an "
                "area declared before it")
        endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY KELVARIN_DECLARED_AREAS ${area})
    if(NOT sources AND NOT qml_files)
        return()
    endif()
    # Headers alone (a contract between areas): an interface library, no QML module.
    file(GLOB cpp_files CONFIGURE_DEPENDS "${dir}/*.cpp")
    if(NOT cpp_files AND NOT qml_files)
        add_library(${area} INTERFACE)
        target_include_directories(${area} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${area} INTERFACE ${KELVARIN_ENGINE_LIBRARIES} ${deps})
        return()
    endif()
    set(library ${area}Module)
    qt_add_library(${library} STATIC)
    set(module_args)
    if(sources)
        target_sources(${library} PRIVATE ${sources})
    endif()
    if(qml_files)
        list(APPEND module_args QML_FILES ${qml_files})
    endif()
    if(assets)
        list(APPEND module_args RESOURCES ${assets})
    endif()
    # The modules whose types the views use, so the type compiler and qmllint can resolve them.
    set(qml_dependencies QtQuick QtQuick.Controls QtQuick.Shapes QtQuick.Window)
    foreach(dep IN LISTS deps)
        get_property(dep_is_feature GLOBAL PROPERTY KELVARIN_FEATURES)
        if(dep IN_LIST dep_is_feature)
            list(APPEND qml_dependencies Kelvarin.${dep})
        endif()
    endforeach()
    qt_add_qml_module(${library}
        URI Kelvarin.${area}
        VERSION 1.0
        DEPENDENCIES ${qml_dependencies}
        OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/qml/Kelvarin/${area}"
        ${module_args}
        NO_PLUGIN)
    kelvarin_qml_compile(${library})
    # The generated type registrations include the headers by their bare names.
    target_include_directories(${library} PUBLIC "${PROJECT_SOURCE_DIR}" PRIVATE "${dir}")
    target_link_libraries(${library} PUBLIC ${KELVARIN_ENGINE_LIBRARIES} ${deps}
        Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2)
    target_precompile_headers(${library} REUSE_FROM KelvarinPch)
    # The QML type registrations are referenced by nothing but the engine at run time, so the
    # linker would drop them from a static library: consumers take the whole archive.
    add_library(${area} INTERFACE)
    target_link_libraries(${area} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    set_property(GLOBAL APPEND PROPERTY KELVARIN_FEATURES ${area})
endfunction()

# Every Qt library of the application compiles the same Qt headers with the same flags, so one
# precompiled header serves them all: one per library cost a compile and 384 MB of disk each.
# It carries only the defines every library has: GCC refuses a header compiled with a define the
# unit lacks, while a library's extra Qt modules define names the held headers never use.
function(kelvarin_precompiled_headers)
    if(TARGET KelvarinPch)
        return()
    endif()
    set(source "${CMAKE_BINARY_DIR}/kelvarin_pch.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// The shared precompiled header's own unit.\n")
    qt_add_library(KelvarinPch STATIC "${source}")
    # Nothing here for moc, uic or rcc: without them the header compiles as the build starts, not
    # after the engine libraries, and every Qt library waits for it.
    set_target_properties(KelvarinPch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(KelvarinPch PRIVATE ${KELVARIN_ENGINE_LIBRARIES}
        Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2)
    target_precompile_headers(KelvarinPch PRIVATE <QtCore> <QtGui> <QtQml> <QtQuick>)
endfunction()

# The views ship compiled to bytecode, which the engine runs (and compiles further when a binding
# is hot). Compiling their bindings to C++ as well cost about a third of a cold build's processor
# time; KELVARIN_QML_NATIVE=ON brings it back. A broken view still fails the build either way.
function(kelvarin_qml_compile target)
    if(NOT KELVARIN_QML_NATIVE)
        set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
endfunction()
