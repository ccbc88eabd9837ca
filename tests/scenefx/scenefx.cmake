target_link_libraries(test_scenefx PRIVATE kivo_scenec kivo_effc kivo_datacheck kivo_texttable)
# The program test runs the effect compiler itself.
add_dependencies(test_scenefx effc)
target_compile_definitions(test_scenefx PRIVATE KIVO_EFFC_PROGRAM="$<TARGET_FILE:effc>")
