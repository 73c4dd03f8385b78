# The sample distribution: two disks made by the build from samples/, in
# ${SAMPLE_DIST}/DISK1 and ${SAMPLE_DIST}/DISK2, as a setup run reads them.
#
# - samples/disk1 and samples/disk2: the script, the read-me, the help file
#   (in DISK2\HELP, its [SourceDisksFiles] subdirectory);
# - the program files: resource-only PE files with version information,
#   built from samples/pe with MinGW's windres and linker, so that version
#   checks are real;
# - some files compressed as the setup disks of the time were (SZDD, the
#   name's last letter replaced by '_'), made with mscompress;
# - the setup program itself: INSTALL.EXE, _INSTALL.LOC, SVCLIB32.DLL.
#
# Beside the disks, ${SAMPLE_DIST}/NEWER holds a later build (1.30) of
# KVSWITCH.DLL for tests that install the shipped one over a newer one.
# The target sample_dist makes it all; SAMPLE_DIST is empty when the MinGW
# tools are missing.
find_program(MSCOMPRESS NAMES mscompress)

set(_pe_sources ${CMAKE_SOURCE_DIR}/samples/pe)
set(_pe_build ${CMAKE_BINARY_DIR}/samples/pe)

# Builds a resource-only PE file `output` from samples/pe/`rc`.
function(add_sample_pe output rc)
  get_filename_component(_stem ${rc} NAME_WE)
  get_filename_component(_dir ${output} DIRECTORY)
  set(_obj ${_pe_build}/${_stem}.o)
  file(GLOB _includes ${_pe_sources}/*.rc ${_pe_sources}/*.rci)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_pe_build} ${_dir}
    COMMAND ${MINGW_WINDRES} --input-format=rc --output-format=coff
            -I ${_pe_sources} -i ${_pe_sources}/${rc} -o ${_obj}
    COMMAND ${MINGW_LD} --dll -e 0 -s --subsystem windows --disable-dynamicbase
            --no-insert-timestamp -o ${output} ${_obj}
    DEPENDS ${_includes}
    COMMENT "Building the sample file ${output}"
    VERBATIM)
endfunction()

# Puts `source` on a disk as `compressed` (NAME.EX_); without mscompress,
# as it is under its plain name.  Sets `var` to the file made.
function(add_compressed var compressed source plain)
  get_filename_component(_dir ${compressed} DIRECTORY)
  get_filename_component(_name ${plain} NAME)
  set(_work ${CMAKE_BINARY_DIR}/samples/compress)
  if(MSCOMPRESS)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_work} ${_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${_work}/${_name}
      COMMAND ${CMAKE_COMMAND} -E remove -f ${_work}/${_name}_
      COMMAND ${MSCOMPRESS} ${_work}/${_name}
      COMMAND ${CMAKE_COMMAND} -E rename ${_work}/${_name}_ ${compressed}
      DEPENDS ${source}
      COMMENT "Compressing ${_name} for the sample distribution"
      VERBATIM)
    set(${var} ${compressed} PARENT_SCOPE)
  else()
    add_custom_command(
      OUTPUT ${plain}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
      DEPENDS ${source}
      VERBATIM)
    set(${var} ${plain} PARENT_SCOPE)
  endif()
endfunction()

if(MINGW_WINDRES AND MINGW_LD)
  if(NOT MSCOMPRESS)
    message(WARNING "mscompress not found (Debian package mscompress): the sample "
                    "distribution carries its files uncompressed.")
  endif()
  set(SAMPLE_DIST ${CMAKE_BINARY_DIR}/dist)
  set(_d1 ${SAMPLE_DIST}/DISK1)
  set(_d2 ${SAMPLE_DIST}/DISK2)

  add_sample_pe(${_d1}/KVVIEW.EXE kvview.rc)
  add_sample_pe(${_pe_build}/KVMON.EXE kvmon.rc)
  add_sample_pe(${_pe_build}/KVSWITCH.EXE kvswitch.rc)
  add_sample_pe(${_d2}/KVSWITCH.DLL kvswdll.rc)
  add_sample_pe(${_d1}/PHANTOM.DRV phantom_drv.rc)
  add_sample_pe(${_d1}/PHANTOM.VXD phantom_vxd.rc)
  add_sample_pe(${SAMPLE_DIST}/NEWER/KVSWITCH.DLL kvswdll_new.rc)
  add_compressed(_kvmon ${_d1}/KVMON.EX_ ${_pe_build}/KVMON.EXE ${_d1}/KVMON.EXE)
  add_compressed(_kvswitch ${_d2}/KVSWITCH.EX_ ${_pe_build}/KVSWITCH.EXE ${_d2}/KVSWITCH.EXE)
  add_compressed(_kvhelp ${_d2}/HELP/KVVIEW.HL_ ${CMAKE_SOURCE_DIR}/samples/disk2/HELP/KVVIEW.HLP
                 ${_d2}/HELP/KVVIEW.HLP)

  # The plain files of the two disks and the setup program.
  set(_copied)
  foreach(_file SETUP.INF README.TXT README.RTF)
    add_custom_command(OUTPUT ${_d1}/${_file}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/samples/disk1/${_file} ${_d1}/${_file}
      DEPENDS ${CMAKE_SOURCE_DIR}/samples/disk1/${_file} VERBATIM)
    list(APPEND _copied ${_d1}/${_file})
  endforeach()
  add_custom_command(OUTPUT ${_d1}/INSTALL.EXE ${_d1}/_INSTALL.LOC ${_d1}/SVCLIB32.DLL
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:install_program> ${_d1}/INSTALL.EXE
    COMMAND ${CMAKE_COMMAND} -E copy ${SETUP_RESOURCE_MODULE} ${_d1}/_INSTALL.LOC
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:svclib32> ${_d1}/SVCLIB32.DLL
    DEPENDS install_program svclib32 ${SETUP_RESOURCE_MODULE}
    COMMENT "Putting the setup program on the sample's first disk"
    VERBATIM)
  list(APPEND _copied ${_d1}/INSTALL.EXE ${_d1}/_INSTALL.LOC ${_d1}/SVCLIB32.DLL)
  # The programs that components run after installation (their Execute
  # values): the follow-up setup, the removal tool, the graphics runtime.
  add_custom_command(OUTPUT ${_d1}/ISSETUP/ISSETUP.EXE ${_d1}/PURGXKV.EXE ${_d1}/DIRECTX/DXSETUP.EXE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_d1}/ISSETUP ${_d1}/DIRECTX
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:issetup> ${_d1}/ISSETUP/ISSETUP.EXE
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:purgxkv> ${_d1}/PURGXKV.EXE
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:dxsetup> ${_d1}/DIRECTX/DXSETUP.EXE
    DEPENDS issetup purgxkv dxsetup
    COMMENT "Putting the follow-up programs on the sample's first disk"
    VERBATIM)
  list(APPEND _copied ${_d1}/ISSETUP/ISSETUP.EXE ${_d1}/PURGXKV.EXE ${_d1}/DIRECTX/DXSETUP.EXE)

  add_custom_target(sample_dist ALL DEPENDS
    ${_copied} ${_d1}/KVVIEW.EXE ${_kvmon} ${_kvswitch} ${_d2}/KVSWITCH.DLL
    ${_kvhelp} ${_d1}/PHANTOM.DRV ${_d1}/PHANTOM.VXD ${SAMPLE_DIST}/NEWER/KVSWITCH.DLL)
else()
  set(SAMPLE_DIST "")
  add_custom_target(sample_dist)
endif()
