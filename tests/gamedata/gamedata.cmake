# The text-table writer's tests use its library; its program gets one run on a good and a bad source.
target_link_libraries(test_gamedata PRIVATE kivo_texttable)

set(texttable_fixtures ${CMAKE_CURRENT_BINARY_DIR}/texttable)
file(MAKE_DIRECTORY ${texttable_fixtures})
file(WRITE ${texttable_fixtures}/good.txt "PLAY\tPlay\nQUIT\tQuit\n")
file(WRITE ${texttable_fixtures}/bad.txt "PLAY\tPlay\nno tab\n")
add_test(NAME texttable_tool_writes_a_table
  COMMAND kivo_texttable_tool --code-page 1252 ${texttable_fixtures}/good.txt ${texttable_fixtures}/good.utf16)
add_test(NAME texttable_tool_refuses_a_bad_source
  COMMAND kivo_texttable_tool ${texttable_fixtures}/bad.txt ${texttable_fixtures}/bad.utf16)
set_tests_properties(texttable_tool_refuses_a_bad_source PROPERTIES
  PASS_REGULAR_EXPRESSION "bad.txt:2: has no TAB")
