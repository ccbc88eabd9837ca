# The test screen's files but its entry point, built here a second time.
file(GLOB endtoend_program_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/program/testscreen/*.cpp)
list(FILTER endtoend_program_sources EXCLUDE REGEX "/TestScreenMain\\.cpp$")
target_sources(${target} PRIVATE ${endtoend_program_sources})

# The smoke run of the real program is no part of the test program: it is a script with its own
# X helper, run once by CTest; it starts its own Xvfb and skips when there is none.
get_target_property(endtoend_sources ${target} SOURCES)
list(FILTER endtoend_sources EXCLUDE REGEX "/smoke/")
add_executable(kivo_audio_probe ${CMAKE_CURRENT_SOURCE_DIR}/endtoend/smoke/AudioProbe.cpp)
set_property(TARGET ${target} PROPERTY SOURCES ${endtoend_sources})

pkg_check_modules(KIVO_X11 IMPORTED_TARGET x11 xfixes)
if(KIVO_X11_FOUND)
  add_executable(kivo_screen_probe ${CMAKE_CURRENT_SOURCE_DIR}/endtoend/smoke/ScreenProbe.cpp)
  target_link_libraries(kivo_screen_probe PRIVATE PkgConfig::KIVO_X11)
  add_test(NAME endtoend.SmokeRunUnderXvfb
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/endtoend/smoke/smoke.sh $<TARGET_FILE:kivo_screen_probe>
                   $<TARGET_FILE:kivo>)
  # X and SDL keep allocations until exit; the leak check is for our code, which the headless runs cover.
  # The real program keeps two of a parallel run's slots, so the tests beside it do not starve it of
  # its frames; it starts early (COST), as it mostly waits on the clock. One Xvfb runs at a time:
  # two starting together can pick the same display. CTest orders by COST only among tests at the same
  # depth of the fixtures' order, so these require the test folders' fixture like the test programs.
  set_tests_properties(endtoend.SmokeRunUnderXvfb PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 150 PROCESSORS 2 RESOURCE_LOCK kivo_xvfb COST 10
    FIXTURES_REQUIRED kivo_test_folders
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;KIVO_SMOKE_SHOT=${CMAKE_BINARY_DIR}/smoke-main-menu.ppm")
  # The game's cursor under the pointer full screen, and its music after a song's first pass.
  add_test(NAME endtoend.CursorAndMusicUnderXvfb
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/endtoend/smoke/cursor_music.sh $<TARGET_FILE:kivo_screen_probe>
                   $<TARGET_FILE:kivo_audio_probe> $<TARGET_FILE:kivo>)
  # It listens to half a minute of music: the first test to start.
  set_tests_properties(endtoend.CursorAndMusicUnderXvfb PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 150 PROCESSORS 2 RESOURCE_LOCK kivo_xvfb COST 100
    FIXTURES_REQUIRED kivo_test_folders
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endif()
