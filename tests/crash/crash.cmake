# Exported symbols let the crash report name the functions of its stack trace. The report's module
# of the engine's code is the program itself, as in the shipped program.
set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON KIVO_LINK_STATIC ON)
