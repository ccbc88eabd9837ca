# Songs are encoded by the sound tests' tone encoder; the committed fixtures come from the source tree.
if(NOT TARGET kivo_ogg_tone_encoder)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  add_executable(kivo_ogg_tone_encoder ${CMAKE_CURRENT_SOURCE_DIR}/support/OggToneEncoder.cpp)
  target_link_libraries(kivo_ogg_tone_encoder PRIVATE PkgConfig::VORBISENC m)
endif()
add_dependencies(test_music kivo_ogg_tone_encoder)
target_compile_definitions(test_music PRIVATE KIVO_OGG_TONE_ENCODER="$<TARGET_FILE:kivo_ogg_tone_encoder>"
                                              KIVO_AUDIO_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/audio/fixtures")
