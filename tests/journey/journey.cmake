# The journey runs on the demo data, driven by the game shell's fixture; its tests add a level of
# their own to the copied scene archive with the scene compiler.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/GameFixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game ${PROJECT_SOURCE_DIR}/tools/scenec)
target_link_libraries(${target} PRIVATE kivo_scenec)
target_compile_definitions(${target} PRIVATE KIVO_GAME_DATA_DIR="${KIVO_GAME_DIR}")
add_dependencies(${target} game_content)
