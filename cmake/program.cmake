# The setup program's own sources, the same for both builds.
set(SETUP_CORE_SOURCES
  control/text.cpp
  control/install.cpp
  script/inf.cpp
  engine/filecopy.cpp
  wizard/utils.cpp
)
add_library(setupcore STATIC ${SETUP_CORE_SOURCES})
target_include_directories(setupcore PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(setupcore PRIVATE ${SETUP_WARNINGS})
if(NOT WIN32)
  target_link_libraries(setupcore PUBLIC w95)
endif()
