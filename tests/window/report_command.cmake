# varkon --report without a window, as the README's example writes it: the PDF
# is written with its pages, and a wrong command line or a missing file fails
# with one line that says what, writing nothing.
#   cmake -DPROGRAM=… -DSOURCE=… -DWORK=… -DPAGES=… -P report_command.cmake
file(STRINGS ${SOURCE}/README.md example REGEX "^\\./build/release/window/varkon --report ")
list(LENGTH example found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "the README holds ${found} report examples, not one")
endif()
separate_arguments(args UNIX_COMMAND "${example}")
list(POP_FRONT args)
list(GET args 1 out)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(CREATE_LINK ${SOURCE}/examples ${WORK}/examples SYMBOLIC)
execute_process(COMMAND ${PROGRAM} ${args} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${example} failed (${status}): ${errors}")
endif()
file(STRINGS ${WORK}/${out} pages REGEX "/Type /Page([^s]|$)")
list(LENGTH pages count)
if(NOT count EQUAL ${PAGES})
  message(FATAL_ERROR "the report has ${count} pages, not ${PAGES}")
endif()

foreach(case "2;needs a grade and a quenchant;examples/C45.gam"
             "2;--radius: 'wide' is not a finite number;examples/C45.gam;examples/water.scm;--radius;wide"
             "2;--report and an input name the same file;examples/C45.gam;examples/water.scm;--report;examples/C45.gam"
             "1;File not found;examples/none.gam;examples/water.scm")
  list(POP_FRONT case want_status want_text)
  execute_process(COMMAND ${PROGRAM} --report bad.pdf ${case} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  string(FIND "${errors}" "${want_text}" at)
  if(NOT status EQUAL want_status OR at EQUAL -1 OR EXISTS ${WORK}/bad.pdf)
    message(FATAL_ERROR "varkon --report bad.pdf ${case}: status ${status}, wanted ${want_status} and '${want_text}': ${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
