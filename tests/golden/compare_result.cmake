# Runs one case and compares its result file with the stored one.
separate_arguments(option_list UNIX_COMMAND "${OPTIONS}")
file(REMOVE "${ACTUAL}")
execute_process(COMMAND "${CLI}" run ${option_list} --result "${ACTUAL}"
  WORKING_DIRECTORY "${EXAMPLES}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "varkon-cli run ${OPTIONS} failed (${status}): ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${EXPECTED}" "${ACTUAL}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${ACTUAL} differs from ${EXPECTED}")
endif()
