# The Ogg tone encoder runs as its own program (its library clashes with the engine's decoder), and
# the committed fixtures are read from the source tree.
if(NOT TARGET kivo_ogg_tone_encoder)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  add_executable(kivo_ogg_tone_encoder ${CMAKE_CURRENT_SOURCE_DIR}/support/OggToneEncoder.cpp)
  target_link_libraries(kivo_ogg_tone_encoder PRIVATE PkgConfig::VORBISENC m)
endif()
add_dependencies(test_audio kivo_ogg_tone_encoder)
target_compile_definitions(test_audio PRIVATE KIVO_OGG_TONE_ENCODER="$<TARGET_FILE:kivo_ogg_tone_encoder>"
                                              KIVO_AUDIO_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/audio/fixtures"
                                              KIVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
