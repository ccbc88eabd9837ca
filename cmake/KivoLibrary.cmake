# kivo_library(name folder...): a shared library of every .cpp under the folders. Tests, fuzz
# targets and tools link it, so its code and debug information exist once on disk instead of in
# every program.
function(kivo_library name)
  set(sources)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} SHARED ${sources})
  # The files are compiled a few at a time as one unit, which halves the build's time. A file with a
  # using-directive at namespace scope would carry it into the files after it, where it could change
  # what a name means, so such a file is compiled on its own.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} directives REGEX "^using namespace ")
    if(directives)
      set_property(SOURCE ${source} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # The two music libraries export the same entry points and name their helpers alike.
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/platform/music/BassLibrary.cpp
    ${PROJECT_SOURCE_DIR}/platform/music/FmodLibrary.cpp PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  # The rasterizer's recorded jobs are a named type holding file-local ones, which is sound only in
  # a file of its own.
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/platform/d3d7/Rasterizer.cpp PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  # The same objects also go into the static programs: calls inside the library stay direct and
  # inlinable, as in an executable.
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  # Programs that link it also link what it links, as they would with a static library.
  target_link_libraries(${name} INTERFACE
    "$<LINK_ONLY:$<FILTER:$<TARGET_PROPERTY:${name},LINK_LIBRARIES>,EXCLUDE,^kivo_>>")
  set_property(GLOBAL APPEND PROPERTY KIVO_LIBRARIES ${name})
endfunction()

# kivo_static_libraries(name): an interface target that puts the objects of every kivo_library
# into the program that links it, with their outside libraries, in place of the shared ones. The
# shipped programs link this, so they stand alone and their crash reports name them as the module
# of their own code. Call it after the last kivo_library.
function(kivo_static_libraries name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  get_property(libraries GLOBAL PROPERTY KIVO_LIBRARIES)
  foreach(library IN LISTS libraries)
    target_sources(${name} INTERFACE $<TARGET_OBJECTS:${library}>)
    # Everything the library links but the project's own shared libraries.
    target_link_libraries(${name} INTERFACE
      "$<FILTER:$<TARGET_PROPERTY:${library},LINK_LIBRARIES>,EXCLUDE,^kivo_>")
  endforeach()
endfunction()
