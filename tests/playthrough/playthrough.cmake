# The playthrough runs the demo data through the game shell's fixture.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/GameFixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game)
target_compile_definitions(${target} PRIVATE KIVO_GAME_DATA_DIR="${KIVO_GAME_DIR}")
add_dependencies(${target} game_content)
