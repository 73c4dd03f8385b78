# The resource module _INSTALL.LOC: every text of the setup program, built
# from resources/install.rc into a resource-only PE DLL with MinGW's
# windres and linker.  SETUP_RESOURCE_MODULE holds its path; configuring
# stops with a message when the MinGW tools are missing.
# A 64-bit Windows build needs a 64-bit module: its LoadLibraryA refuses a
# 32-bit one.  Every other build makes the 32-bit module of Windows 95.
if(WIN32 AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(SETUP_RESOURCE_TOOLS x86_64-w64-mingw32)
else()
  set(SETUP_RESOURCE_TOOLS i686-w64-mingw32)
endif()
find_program(MINGW_WINDRES NAMES ${SETUP_RESOURCE_TOOLS}-windres)
find_program(MINGW_LD NAMES ${SETUP_RESOURCE_TOOLS}-ld)

# Builds the resource-only DLL `output` from the script `rc`.
function(add_resource_dll output rc)
  get_filename_component(_name ${output} NAME)
  set(_obj ${CMAKE_BINARY_DIR}/resources/${_name}.o)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
    COMMAND ${MINGW_WINDRES} --input-format=rc --output-format=coff
            -I ${CMAKE_SOURCE_DIR}/resources -i ${rc} -o ${_obj}
    # No entry point, no relocations needed, no time stamp: the same .rc
    # always gives the same file.
    COMMAND ${MINGW_LD} --dll -e 0 -s --subsystem windows --disable-dynamicbase
            --no-insert-timestamp -o ${output} ${_obj}
    DEPENDS ${rc} ${ARGN}
    COMMENT "Building the resource module ${_name}"
    VERBATIM)
endfunction()

if(MINGW_WINDRES AND MINGW_LD)
  set(SETUP_RESOURCE_MODULE ${CMAKE_BINARY_DIR}/_INSTALL.LOC)
  add_resource_dll(${SETUP_RESOURCE_MODULE} ${CMAKE_SOURCE_DIR}/resources/install.rc
                   ${CMAKE_SOURCE_DIR}/resources/resource.h ${CMAKE_SOURCE_DIR}/resources/wizard.bmp)
  add_custom_target(resource_module ALL DEPENDS ${SETUP_RESOURCE_MODULE})
else()
  # The module is part of the product: without it the program shows nothing
  # and its tests cannot run, so the build stops here and says why.
  message(FATAL_ERROR
    "MinGW tools not found (${SETUP_RESOURCE_TOOLS}-windres, ${SETUP_RESOURCE_TOOLS}-ld), "
    "which build the resource module _INSTALL.LOC.  Install them (scripts/deps.sh, or "
    "the Debian package binutils-mingw-w64-i686, -x86-64 for a 64-bit Windows build), "
    "then configure again.")
endif()
