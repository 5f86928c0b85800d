# Tools that the build runs (the firmware store tool) must run on the build machine. In a
# cross build they come from a native build of this same source tree: either one the builder
# names with -DKORVEL_HOST_TOOLS_DIR=<native build dir>, or one made here on demand.
include(ExternalProject)

set(KORVEL_HOST_TOOLS_DIR "" CACHE PATH
    "Native build tree whose tools a cross build runs; empty: one is built under host-tools/")

# Sets `out_var` to the path of the host program `relative_path` (e.g.
# image/korvel_store_firmware), and `out_var`_DEPENDS to what a rule that runs it must depend on.
function(korvel_host_program relative_path out_var)
  if(KORVEL_HOST_TOOLS_DIR)
    set(${out_var} ${KORVEL_HOST_TOOLS_DIR}/${relative_path} PARENT_SCOPE)
    set(${out_var}_DEPENDS ${KORVEL_HOST_TOOLS_DIR}/${relative_path} PARENT_SCOPE)
    return()
  endif()
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
  get_filename_component(target_name ${relative_path} NAME)
  if(NOT TARGET korvel_host_tools)
    ExternalProject_Add(korvel_host_tools
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${host_dir}
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_SHELL=OFF
      BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target ${target_name}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${host_dir}/${relative_path})
  endif()
  set(${out_var} ${host_dir}/${relative_path} PARENT_SCOPE)
  set(${out_var}_DEPENDS korvel_host_tools ${host_dir}/${relative_path} PARENT_SCOPE)
endfunction()
