# The real program as a user starts it: without a display, and ended by SIGTERM.
foreach(mode IN ITEMS no-display sigterm)
  add_test(NAME platform.ProgramRun.${mode}
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/platform/program/program_run.sh ${mode} $<TARGET_FILE:kivo>)
  set_tests_properties(platform.ProgramRun.${mode} PROPERTIES TIMEOUT 90)
endforeach()
