# The hidden-object kinds build on the mini-game base; until it is there their tests are left out.
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/game/minigames/cObjMiniBase.h)
  set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
endif()
