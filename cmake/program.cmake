# The setup program's own sources, the same for both builds.
set(SETUP_CORE_SOURCES
  control/text.cpp
  control/install.cpp
  script/inf.cpp
  script/compont.cpp
  prompts/depend.cpp
  engine/filecopy.cpp
  wizard/utils.cpp
  system/registry.cpp
)
add_library(setupcore STATIC ${SETUP_CORE_SOURCES})
target_include_directories(setupcore PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(setupcore PRIVATE ${SETUP_WARNINGS})

# The setup services library, SVCLIB32.DLL on both systems, linked at load
# time and found beside the program.
add_library(svclib32 SHARED svclib/svclib.cpp control/text.cpp)
target_include_directories(svclib32 PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(svclib32 PRIVATE ${SETUP_WARNINGS})
set_target_properties(svclib32 PROPERTIES OUTPUT_NAME SVCLIB32 PREFIX "" SUFFIX ".DLL"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(setupcore PUBLIC svclib32)
if(NOT WIN32)
  target_link_libraries(svclib32 PUBLIC w95)
  target_link_libraries(setupcore PUBLIC w95)
endif()
