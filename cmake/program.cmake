# The setup program's own sources, the same for both builds.
set(SETUP_CORE_SOURCES
  control/text.cpp
  control/install.cpp
  script/inf.cpp
  script/compont.cpp
  prompts/depend.cpp
  engine/filecopy.cpp
  wizard/utils.cpp
  wizard/frame.cpp
  wizard/welcome.cpp
  wizard/choose.cpp
  wizard/pathdlg.cpp
  wizard/typedlg.cpp
  wizard/custom.cpp
  wizard/finished.cpp
  board/hardware.cpp
  engine/progres.cpp
  system/execute.cpp
  system/registry.cpp
  control/start.cpp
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

# The setup program: WinMain in control/entry.cpp, the rest in setupcore.  On
# Linux w95main gives it main(); it lies beside _INSTALL.LOC and SVCLIB32.DLL.
if(WIN32)
  add_executable(install_program WIN32 control/entry.cpp)
  target_link_libraries(install_program PRIVATE setupcore comctl32 shell32)
else()
  add_executable(install_program control/entry.cpp)
  target_link_libraries(install_program PRIVATE setupcore w95main)
endif()
target_compile_options(install_program PRIVATE ${SETUP_WARNINGS})
set_target_properties(install_program PROPERTIES OUTPUT_NAME install SUFFIX ".exe"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# A stand-in for the resident popup of the installed utilities, for tests
# and the demo.
if(WIN32)
  add_executable(kxpopup WIN32 samples/popup/popup.cpp)
else()
  add_executable(kxpopup samples/popup/popup.cpp)
  target_link_libraries(kxpopup PRIVATE w95main)
endif()
target_compile_options(kxpopup PRIVATE ${SETUP_WARNINGS})
set_target_properties(kxpopup PROPERTIES OUTPUT_NAME KXPOPUP SUFFIX ".EXE"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
