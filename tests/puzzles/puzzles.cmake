# The end-to-end puzzle tests play the demo levels in the running game.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/GameFixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game)
target_compile_definitions(${target} PRIVATE KIVO_GAME_DATA_DIR="${KIVO_GAME_DIR}")
add_dependencies(${target} game_content)
