# The user help, copied beside the program: bin/help/<name>/ for each help file
# name the program is configured with.  The office help
# (ZeltoRMS_FieldInterview.chm) and the mobile help (RARUDADAD.HLP) find the
# folder of their base name; both show the same guide.  An administrator
# copies bin/help/ into the help folder of the configuration ([Paths] HelpPath).
#
# Included from src/CMakeLists.txt after the fi target; defines the target fi_help.

set(FI_HELP_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/FieldInterview)
set(FI_HELP_NAMES ZeltoRMS_FieldInterview RARUDADAD)
set(FI_HELP_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin/help)

file(GLOB _fi_help_pages CONFIGURE_DEPENDS ${FI_HELP_SOURCE_DIR}/*)
set(_fi_help_outputs)
foreach(_name IN LISTS FI_HELP_NAMES)
  foreach(_page IN LISTS _fi_help_pages)
    get_filename_component(_file ${_page} NAME)
    set(_out ${FI_HELP_OUTPUT_DIR}/${_name}/${_file})
    add_custom_command(OUTPUT ${_out}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_page} ${_out}
                       DEPENDS ${_page}
                       COMMENT "Help ${_name}/${_file}"
                       VERBATIM)
    list(APPEND _fi_help_outputs ${_out})
  endforeach()
endforeach()
add_custom_target(fi_help DEPENDS ${_fi_help_outputs})
