target_link_libraries(${target} PRIVATE kivo_picmaker PkgConfig::CAIRO PkgConfig::FONTCONFIG)
