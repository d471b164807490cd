# Helpers shared by the CMake files of the project.

# One layer (or one subsystem of a layer) of the program: a static library of
# every source in `folder` (relative to the calling CMakeLists.txt).
#
#   fi_add_library(fi_logic_fi logic/fi DEPS fi_logic_mni ... [PCH <QtCore> ...]
#                  [PCH_FROM fi_db] [EXCLUDE file.cpp ...])
#
# PCH makes the library's own precompiled header; PCH_FROM reuses another's
# (three are made in all: Qt Core, + Qt SQL, + Qt Widgets).
#
# DEPS are the libraries of lower layers (or earlier subsystems of the same
# layer) it builds on; a library never names one above it.  Because each is a
# library of its own, a call into a layer that is not among its DEPS fails to
# link the tests of that library, and the structure test (tests/structure)
# refuses the include itself.
function(fi_add_library target folder)
  cmake_parse_arguments(L "" "PCH_FROM" "DEPS;PCH;EXCLUDE" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc")
  foreach(_excluded IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM _sources "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${_excluded}")
  endforeach()
  add_library(${target} STATIC ${_sources})
  target_link_libraries(${target} PUBLIC ${L_DEPS})
  if(L_PCH)
    target_precompile_headers(${target} PRIVATE ${L_PCH})
  elseif(L_PCH_FROM)
    target_precompile_headers(${target} REUSE_FROM ${L_PCH_FROM})
  endif()
endfunction()
