# Helpers shared by the CMake files of the project.

# Collects the sources of one source folder and splits them into the logic
# part (no widgets) and the user-interface part.  Units whose file name begins
# with "fm" (forms), "fa" (frames) or "ui" (widget helpers) belong to the
# user interface; everything else is logic.
function(fi_collect_sources folder out_logic out_ui)
  file(GLOB _all CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc")
  set(_logic)
  set(_ui)
  foreach(_f IN LISTS _all)
    get_filename_component(_n "${_f}" NAME)
    if(_n MATCHES "^(fm|fa|ui)[A-Z]")
      list(APPEND _ui "${_f}")
    else()
      list(APPEND _logic "${_f}")
    endif()
  endforeach()
  set(${out_logic} ${_logic} PARENT_SCOPE)
  set(${out_ui} ${_ui} PARENT_SCOPE)
endfunction()
