# The test screen and application are the program's own files, built here a second time.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/program/TestScreen.cpp
                                 ${CMAKE_SOURCE_DIR}/program/TestImageFont.cpp)
