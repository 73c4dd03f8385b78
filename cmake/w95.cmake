# The w95 platform layer: our own Win32 subset over POSIX, and the w95 tool.
# A shared library, as the platform is on Windows: the program, the setup
# services library and the tools all see one copy of the layer's state.
add_library(w95 SHARED
  w95/base/text.cpp
  w95/base/ini_document.cpp
  w95/kernel/machine.cpp
  w95/kernel/short_names.cpp
  w95/kernel/listing_cache.cpp
  w95/kernel/path.cpp
  w95/kernel/drive_files.cpp
  w95/kernel/drive_space.cpp
  w95/kernel/confinement.cpp
  w95/kernel/file_lock.cpp
  w95/kernel/dir_watch.cpp
  w95/kernel/inuse.cpp
  w95/kernel/temporaries.cpp
  w95/kernel/files.cpp
  w95/kernel/strings.cpp
  w95/kernel/clock.cpp
  w95/kernel/change_notify.cpp
  w95/kernel/codepage.cpp
  w95/kernel/openfile.cpp
  w95/kernel/disks.cpp
  w95/version/version_info.cpp
  w95/version/szdd.cpp
  w95/version/install.cpp
  w95/registry/key_tree.cpp
  w95/registry/regedit4.cpp
  w95/registry/machine_registry.cpp
  w95/registry/reg_api.cpp
  w95/resource/pe_resources.cpp
  w95/resource/modules.cpp
  w95/user/msgbox.cpp
  w95/user/window.cpp
  w95/user/window_class.cpp
  w95/user/window_longs.cpp
  w95/user/geometry.cpp
  w95/user/window_requests.cpp
  w95/user/procedures.cpp
  w95/user/queue.cpp
  w95/user/paint.cpp
  w95/user/draw.cpp
  w95/user/defwnd.cpp
  w95/user/input.cpp
  w95/user/modal.cpp
  w95/user/dialog_template.cpp
  w95/user/dialog.cpp
  w95/user/controls.cpp
  w95/user/button.cpp
  w95/user/static.cpp
  w95/user/edit.cpp
  w95/user/listbox.cpp
  w95/user/progress.cpp
  w95/profile/profile.cpp
  w95/gdi/objects.cpp
  w95/gdi/dc.cpp
  w95/gdi/draw.cpp
  w95/gdi/font.cpp
  w95/gdi/text.cpp
  w95/gdi/bitmap.cpp
  w95/gdi/system.cpp
  w95/gdi/png.cpp
  w95/comctl/propsheet.cpp
  w95/ipc/window_exchange.cpp
  w95/process/startup.cpp
  w95/process/programs.cpp
  w95/process/process.cpp
  w95/process/program_mark.cpp
  w95/process/shared_word.cpp
  w95/shell/folder_picker.cpp
  w95/shell/shell.cpp
  w95/shell/lnk_format.cpp
  w95/shell/shell_link.cpp
  w95/com/com.cpp
  w95/automation/script.cpp
  w95/automation/runner.cpp
  w95/automation/picture.cpp
)
target_include_directories(w95 PUBLIC ${CMAKE_SOURCE_DIR}/w95/include)
# The layer's library lives in lib/, apart from the libraries of the machine's
# programs (SVCLIB32.DLL): a program that finds the layer through the build
# folder must not find its DLLs there too.
set_target_properties(w95 PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(w95 PUBLIC Freetype::Freetype PNG::PNG)
# Compressed (SZDD) sources are expanded by libmspack (Debian libmspack-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(MSPACK REQUIRED IMPORTED_TARGET libmspack)
target_link_libraries(w95 PRIVATE PkgConfig::MSPACK)
target_compile_options(w95 PRIVATE ${SETUP_WARNINGS})

# main() of the programs built for the layer: it places them in their
# machine and calls their WinMain.
add_library(w95main STATIC w95/process/program_main.cpp)
target_link_libraries(w95main PUBLIC w95)
target_compile_options(w95main PRIVATE ${SETUP_WARNINGS})

add_executable(w95tool w95/tool/w95.cpp w95/tool/installed.cpp w95/tool/snapshot.cpp
  w95/tool/system_programs.cpp w95/tool/check.cpp)
set_target_properties(w95tool PROPERTIES OUTPUT_NAME w95)
target_link_libraries(w95tool PRIVATE w95)
target_compile_options(w95tool PRIVATE ${SETUP_WARNINGS})
