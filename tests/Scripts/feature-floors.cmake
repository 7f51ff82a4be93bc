# kelvarin_feature refuses an area that uses one on its own floor or above, through its DEPS, an
# include or a QML import, and accepts the floors below. Each case declares throwaway areas in a
# folder of its own and runs in a cmake of its own, so a refusal ends only that case.
# Usage: cmake -DMODULE=<cmake/KelvarinModule.cmake> -DWORK=<empty folder> -P feature-floors.cmake
if(NOT MODULE OR NOT WORK)
    message(FATAL_ERROR "MODULE and WORK are needed")
endif()
file(REMOVE_RECURSE "${WORK}")

set(failures "")

# Writes `content` to Features/<path> under the case's folder.
function(write_file case path content)
    file(WRITE "${WORK}/${case}/Features/${path}" "${content}")
endfunction()

# Runs the case's declarations; `expected` is "accepted" or a text the refusal must contain.
function(expect case declarations expected)
    file(MAKE_DIRECTORY "${WORK}/${case}/Features")
    file(WRITE "${WORK}/${case}/declare.cmake"
        "set(PROJECT_SOURCE_DIR \"${WORK}/${case}\")\ninclude(\"${MODULE}\")\n${declarations}\n")
    execute_process(COMMAND "${CMAKE_COMMAND}" -P "${WORK}/${case}/declare.cmake"
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE output)
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    if(expected STREQUAL "accepted")
        if(NOT result EQUAL 0)
            set(failures "${failures}\n${case}: refused: ${output}" PARENT_SCOPE)
        endif()
    elseif(result EQUAL 0)
        set(failures "${failures}\n${case}: accepted, expected a refusal naming \"${expected}\"" PARENT_SCOPE)
    else()
        # The refusal's own message, not a later error of a case the check let through.
        string(FIND "${output}" "(message): ${expected}" at)
        if(at EQUAL -1)
            set(failures "${failures}\n${case}: refused without \"${expected}\": ${output}" PARENT_SCOPE)
        endif()
    endif()
endfunction()

# The areas declared first take their floors from the check alone: past it kelvarin_feature builds
# Qt targets, which a script cannot.
set(sections "kelvarin_check_floors(Review 5 \"\${PROJECT_SOURCE_DIR}/Features/Review\" \"\")\nkelvarin_check_floors(Photos 7 \"\${PROJECT_SOURCE_DIR}/Features/Photos\" \"\")\n")

# Two sections on one floor: a dependency, an include and an import of one by the other.
expect(beside-by-deps "${sections}kelvarin_feature(Music FLOOR 7 DEPS Review Photos)"
    "Feature Music (floor 7) depends on Photos (floor 7)")
write_file(beside-by-include Music/Player.cpp "#include \"Features/Review/Tray.h\"\n#include \"Features/Photos/Album.h\"\n")
expect(beside-by-include "${sections}kelvarin_feature(Music FLOOR 7 DEPS Review)"
    "Feature Music (floor 7) uses Photos (floor 7) in Player.cpp")
write_file(beside-by-import Music/MusicView.qml "import QtQuick\nimport Kelvarin.Review\nimport Kelvarin.Photos\n")
expect(beside-by-import "${sections}kelvarin_feature(Music FLOOR 7 DEPS Review)"
    "Feature Music (floor 7) uses Photos (floor 7) in MusicView.qml")
# An area above, declared later, has no floor yet.
write_file(above Music/Player.h "#include \"Features/Shell/Window.h\"\n")
expect(above "${sections}kelvarin_feature(Music FLOOR 7)" "Feature Music (floor 7) uses Shell (floor none yet)")
expect(no-floor "kelvarin_feature(Music)" "Feature Music names no FLOOR")

# The floors below, and the area's own files, are its to use.
write_file(below Music/Player.cpp "#include \"Features/Music/Player.h\"\n#include \"Features/Cards/Card.h\"\n")
write_file(below Music/MusicView.qml "import QtQuick\nimport Kelvarin.Cards\nimport Kelvarin.Music\n")
expect(below "kelvarin_check_floors(Review 5 \"\${PROJECT_SOURCE_DIR}/Features/Review\" \"\")\nkelvarin_check_floors(Cards 6 \"\${PROJECT_SOURCE_DIR}/Features/Cards\" Review)
kelvarin_check_floors(Music 7 \"\${PROJECT_SOURCE_DIR}/Features/Music\" \"Review;Cards\")" accepted)

if(failures)
    message(FATAL_ERROR "Floor checks:${failures}")
endif()
