# The interactive display of the w95 layer: SDL2 when it is installed
# (Debian's libsdl2-dev); without it every run is headless.
find_package(SDL2 QUIET)
if(SDL2_FOUND)
  target_sources(w95 PRIVATE ${CMAKE_SOURCE_DIR}/w95/display/display.cpp)
  target_link_libraries(w95 PRIVATE SDL2::SDL2)
  set(W95_HAVE_DISPLAY ON)
else()
  message(STATUS "SDL2 not found: the w95 layer is built without an interactive display")
  target_sources(w95 PRIVATE ${CMAKE_SOURCE_DIR}/w95/display/headless.cpp)
  set(W95_HAVE_DISPLAY OFF)
endif()
