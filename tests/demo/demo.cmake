# The engine's test screen (all of that program but its entry point) is the application the replay
# tests record.
file(GLOB demo_program_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/program/testscreen/*.cpp)
list(FILTER demo_program_sources EXCLUDE REGEX "/TestScreenMain\\.cpp$")
target_sources(${target} PRIVATE ${demo_program_sources})
