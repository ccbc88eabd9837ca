target_link_libraries(${target} PRIVATE kivo_game kivo_effc)
