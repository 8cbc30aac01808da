# varkon --help and --version print and exit at once, with no display and no
# platform chosen: neither may start the toolkit or open a window.
#   cmake -DPROGRAM=… -DVERSION=… -P help_command.cmake
foreach(case "--help;Usage: varkon [GRADE.gam] [QUENCHANT.scm]" "-h;varkon --report OUT.pdf"
             "--version;varkon ${VERSION}")
  list(POP_FRONT case option want)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                          ${PROGRAM} ${option}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors TIMEOUT 20)
  string(FIND "${out}" "${want}" at)
  if(NOT status EQUAL 0 OR at EQUAL -1 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "varkon ${option}: status ${status}, wanted 0 and '${want}' on standard output: ${out}${errors}")
  endif()
endforeach()
