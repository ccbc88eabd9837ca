# The hidden-object kinds build on the mini-game base; until it is there their tests are left out.
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/game/minigames/cObjMiniBase.h)
  set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
endif()
# The end-to-end runs play the demo's levels through the game shell's fixture.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/GameFixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game)
target_compile_definitions(${target} PRIVATE KIVO_GAME_DATA_DIR="${KIVO_GAME_DIR}")
add_dependencies(${target} game_content)
