# The w95 platform layer: our own Win32 subset over POSIX, and the w95 tool.
# A shared library, as the platform is on Windows: the program, the setup
# services library and the tools all see one copy of the layer's state.
add_library(w95 SHARED
  w95/base/ini_document.cpp
  w95/kernel/machine.cpp
  w95/kernel/path.cpp
  w95/kernel/inuse.cpp
  w95/kernel/files.cpp
  w95/kernel/strings.cpp
  w95/registry/registry.cpp
  w95/registry/reg_api.cpp
  w95/resource/pe_resources.cpp
  w95/resource/modules.cpp
  w95/user/msgbox.cpp
  w95/profile/profile.cpp
)
target_include_directories(w95 PUBLIC ${CMAKE_SOURCE_DIR}/w95/include)
target_compile_options(w95 PRIVATE ${SETUP_WARNINGS})

add_executable(w95tool w95/tool/w95.cpp)
set_target_properties(w95tool PROPERTIES OUTPUT_NAME w95)
target_link_libraries(w95tool PRIVATE w95)
target_compile_options(w95tool PRIVATE ${SETUP_WARNINGS})
