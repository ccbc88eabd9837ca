# The level's dialogs run in the game on its demo data, with a scene archive of their own: the demo
# layouts plus the test levels of levels.scene.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/GameFixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game)
file(GLOB dialogs_demo_scenes CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/scenes/*.scene)
# The demo's own levels make way for the test levels of the same places.
list(FILTER dialogs_demo_scenes EXCLUDE REGEX "/(levels[^/]*|puzzles|tower)\\.scene$")
list(SORT dialogs_demo_scenes)
set(dialogs_archive ${CMAKE_CURRENT_BINARY_DIR}/dialogs_data/data.dtm)
add_custom_command(OUTPUT ${dialogs_archive}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/dialogs_data
  COMMAND scenec compile -o ${dialogs_archive} ${dialogs_demo_scenes} ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/levels.scene
  DEPENDS scenec ${dialogs_demo_scenes} ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/levels.scene
  COMMENT "Compiling the dialog tests' scene archive" VERBATIM)
add_custom_target(dialogs_test_archive DEPENDS ${dialogs_archive})
target_compile_definitions(${target} PRIVATE KIVO_GAME_DATA_DIR="${KIVO_GAME_DIR}"
                                             KIVO_DIALOGS_ARCHIVE="${dialogs_archive}")
add_dependencies(${target} game_content dialogs_test_archive)
