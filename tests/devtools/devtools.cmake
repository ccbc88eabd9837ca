# The engine's test screen (all of that program but its entry point) is what the screenshot shows.
file(GLOB devtools_program_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/program/testscreen/*.cpp)
list(FILTER devtools_program_sources EXCLUDE REGEX "/TestScreenMain\\.cpp$")
target_sources(${target} PRIVATE ${devtools_program_sources})
