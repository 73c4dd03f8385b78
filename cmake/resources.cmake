# The resource module _INSTALL.LOC: every text of the setup program, built
# from resources/install.rc into a resource-only 32-bit PE DLL with MinGW's
# windres and linker.  SETUP_RESOURCE_MODULE holds its path, or is empty when
# the MinGW tools are missing; the target resource_module always exists, so
# other targets can depend on it either way.
find_program(MINGW_WINDRES NAMES i686-w64-mingw32-windres)
find_program(MINGW_LD NAMES i686-w64-mingw32-ld)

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
  set(SETUP_RESOURCE_MODULE "")
  message(WARNING
    "MinGW tools not found (i686-w64-mingw32-windres, i686-w64-mingw32-ld; "
    "Debian package g++-mingw-w64-i686): the resource module _INSTALL.LOC is "
    "not built and the tests that need it are skipped.")
  add_custom_target(resource_module)
endif()
