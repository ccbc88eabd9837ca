# The real window: this program needs a display, so CTest runs it once more under Xvfb on the sdl
# host. The plainly discovered runs (headless) skip.
target_link_libraries(${target} PRIVATE PkgConfig::SDL2)
# SDL's flags define _REENTRANT, which the shared precompiled headers were made without.
set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
find_program(KIVO_XVFB_RUN xvfb-run)
if(KIVO_XVFB_RUN)
  add_test(NAME sdlwindow.RealWindowUnderXvfb COMMAND ${KIVO_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${target}>)
  # X and SDL keep allocations until exit; the leak check is for our code, which the headless runs cover.
  set_tests_properties(sdlwindow.RealWindowUnderXvfb PROPERTIES
    ENVIRONMENT "KIVO_HOST=sdl;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"
    TIMEOUT 60 RESOURCE_LOCK kivo_xvfb)
endif()
