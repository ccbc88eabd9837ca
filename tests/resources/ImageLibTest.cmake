#The image tests encode their fixtures with the codec libraries directly.
target_link_libraries(test_resources PRIVATE PkgConfig::OPENJP2 PNG::PNG JPEG::JPEG ZLIB::ZLIB)
