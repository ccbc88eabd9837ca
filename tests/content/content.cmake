# The content tests read the data the build made in build/game/, and use the content tools'
# libraries for their own small fixtures.
target_link_libraries(test_content PRIVATE kivo_datacheck kivo_scenec kivo_picmaker kivo_fontsheet kivo_synth)
add_dependencies(test_content game_content)
target_compile_definitions(test_content PRIVATE KIVO_GAME_DIR="${KIVO_GAME_DIR}")

# The data check over the built game, as a program, in folders of its own.
set(content_check_home ${CMAKE_BINARY_DIR}/test-tmp/datacheck)
# The demo data must have no finding.
add_test(NAME content_datacheck
  COMMAND datacheck ${KIVO_GAME_DIR})
set_tests_properties(content_datacheck PROPERTIES
  ENVIRONMENT "KIVO_HOST=headless;HOME=${content_check_home};XDG_DATA_HOME=${content_check_home}/data;XDG_CONFIG_HOME=${content_check_home}/config"
  FIXTURES_REQUIRED kivo_test_folders
  PASS_REGULAR_EXPRESSION ", 0 faults")
