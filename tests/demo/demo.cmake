# The program's application (its files but its entry point) is the application the replay tests record.
file(GLOB demo_program_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/program/*.cpp)
list(FILTER demo_program_sources EXCLUDE REGEX "/Main\\.cpp$")
target_sources(${target} PRIVATE ${demo_program_sources})
