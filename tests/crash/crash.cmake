# Exported symbols let the crash report name the functions of its stack trace.
set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
