# The game's demo runs play the demo data that the content build writes into the program's folder;
# the committed demos lie in tests/demos/.
target_compile_definitions(${target} PRIVATE KIVO_GAME_DATA_DIR="${KIVO_GAME_DIR}"
                                             KIVO_DEMOS_DIR="${CMAKE_SOURCE_DIR}/tests/demos")
add_dependencies(${target} game_content)
# The tour's screenshots, one numbered PNG per step, kept in the build folder to be looked at.
target_compile_definitions(${target} PRIVATE KIVO_TOUR_DIR="${CMAKE_BINARY_DIR}/tour")
