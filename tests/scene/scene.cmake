target_link_libraries(test_scene PRIVATE kivo_scenec kivo_datacheck kivo_texttable)
# The tool tests run the programs themselves.
add_dependencies(test_scene scenec datacheck)
target_compile_definitions(test_scene PRIVATE KIVO_SCENEC_PROGRAM="$<TARGET_FILE:scenec>"
                                              KIVO_DATACHECK_PROGRAM="$<TARGET_FILE:datacheck>")
