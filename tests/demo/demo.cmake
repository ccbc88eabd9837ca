# The engine's test screen (all of that program but its entry point) is the application the replay
# tests record.
file(GLOB demo_program_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/program/testscreen/*.cpp)
list(FILTER demo_program_sources EXCLUDE REGEX "/TestScreenMain\\.cpp$")
target_sources(${target} PRIVATE ${demo_program_sources})
# Damaged and cut recordings the playback must end on a close.
target_compile_definitions(${target} PRIVATE KIVO_DEMO_CORPUS="${CMAKE_SOURCE_DIR}/fuzz/corpus/demo_file")
