# The shell runs on the demo data that the content build writes into the program's folder.
target_compile_definitions(${target} PRIVATE KIVO_GAME_DATA_DIR="${KIVO_GAME_DIR}")
add_dependencies(${target} game_content)
