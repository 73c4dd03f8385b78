# The setup program's own sources, the same for both builds.
set(SETUP_CORE_SOURCES
  control/text.cpp
  control/renames.cpp
  control/install.cpp
  script/inf.cpp
  script/compont.cpp
  prompts/depend.cpp
  prompts/errdlgs.cpp
  engine/filecopy.cpp
  wizard/utils.cpp
  wizard/frame.cpp
  wizard/welcome.cpp
  wizard/choose.cpp
  wizard/pathdlg.cpp
  wizard/typedlg.cpp
  wizard/custom.cpp
  wizard/state.cpp
  wizard/clistbox.cpp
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
add_library(svclib32 SHARED svclib/svclib.cpp control/text.cpp control/renames.cpp)
target_include_directories(svclib32 PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(svclib32 PRIVATE ${SETUP_WARNINGS})
set_target_properties(svclib32 PROPERTIES OUTPUT_NAME SVCLIB32 PREFIX "" SUFFIX ".DLL"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(setupcore PUBLIC svclib32)
if(WIN32)
  # The version-checked file installer (VerInstallFileA and friends).
  target_link_libraries(setupcore PUBLIC version)
  target_link_libraries(svclib32 PRIVATE version)
  # Exported by ordinal only (2 to 6); the import library makes the program
  # import them the same way.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_sources(svclib32 PRIVATE svclib/svclib32.def)
  else()
    target_sources(svclib32 PRIVATE svclib/svclib64.def)
  endif()
endif()
if(NOT WIN32)
  target_link_libraries(svclib32 PUBLIC w95)
  target_link_libraries(setupcore PUBLIC w95)
endif()

# The setup program: WinMain in control/entry.cpp, the rest in setupcore.  On
# Linux w95main gives it main(); it lies beside _INSTALL.LOC and SVCLIB32.DLL.
if(WIN32)
  add_executable(install_program WIN32 control/entry.cpp)
  # ole32 and uuid: the shell link object (CoCreateInstance, CLSID_ShellLink).
  target_link_libraries(install_program PRIVATE setupcore comctl32 shell32 ole32 uuid)
else()
  add_executable(install_program control/entry.cpp)
  target_link_libraries(install_program PRIVATE setupcore w95main)
  # SVCLIB32.DLL is found as Windows finds a program's DLLs: its start
  # (w95main) refuses to run the program when the machine's library search
  # (the program's directory, the current, system and Windows directories)
  # finds no SVCLIB32.DLL, or one that is not the build's.  The host loader
  # itself looks only in the build's folders, never beside the program file
  # (no $ORIGIN): a copy of the program on a drive must not load host
  # libraries from the distribution.
  set_target_properties(install_program PROPERTIES BUILD_WITH_INSTALL_RPATH TRUE
                        INSTALL_RPATH "${CMAKE_BINARY_DIR}/lib;${CMAKE_BINARY_DIR}")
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

# Stand-ins for the programs a component may run after installation, for
# tests and the demo; each logs its runs in C:\WINDOWS\TEMP\RUNLOG.TXT:
# ISSETUP.EXE (a further setup whose window outlives its first process),
# PURGXKV.EXE (the removal tool) and DXSETUP.EXE.
function(add_sample_program target name source)
  if(WIN32)
    add_executable(${target} WIN32 ${source})
  else()
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE w95main)
  endif()
  target_compile_options(${target} PRIVATE ${SETUP_WARNINGS})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX ".EXE"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
add_sample_program(issetup ISSETUP samples/followup/followup.cpp)
add_sample_program(purgxkv PURGXKV samples/purgx/purgx.cpp)
add_sample_program(dxsetup DXSETUP samples/dxsetup/dxsetup.cpp)
# A text viewer standing in for the system's editor (the read-me button).
add_sample_program(textviewer NOTEPAD samples/viewer/viewer.cpp)
