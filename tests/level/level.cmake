# The level tests run the game on its demo data with a scene archive of their own: the demo
# layouts plus the test levels of levels.scene.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/GameFixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game)
file(GLOB level_demo_scenes CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/scenes/*.scene)
# The demo's own levels would clash with the test levels of the same places.
list(FILTER level_demo_scenes EXCLUDE REGEX "/(levels[^/]*|puzzles|tower)\\.scene$")
list(SORT level_demo_scenes)
set(level_archive ${CMAKE_CURRENT_BINARY_DIR}/level_data/data.dtm)
add_custom_command(OUTPUT ${level_archive}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/level_data
  COMMAND scenec compile -o ${level_archive} ${level_demo_scenes} ${CMAKE_CURRENT_SOURCE_DIR}/level/levels.scene
  DEPENDS scenec ${level_demo_scenes} ${CMAKE_CURRENT_SOURCE_DIR}/level/levels.scene
  COMMENT "Compiling the level tests' scene archive" VERBATIM)
add_custom_target(level_test_archive DEPENDS ${level_archive})
target_compile_definitions(${target} PRIVATE KIVO_GAME_DATA_DIR="${KIVO_GAME_DIR}"
                                             KIVO_LEVEL_ARCHIVE="${level_archive}")
add_dependencies(${target} game_content level_test_archive)
target_link_libraries(${target} PRIVATE kivo_scenec)
