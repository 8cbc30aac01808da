# Each layer compiles against a folder holding only itself and the layers
# below it: an include that points up a layer does not build, one that points
# down does.
#   cmake -DCXX=… -DLAYERS=… -DWORK=… -P check_layers.cmake
file(MAKE_DIRECTORY ${WORK})
# Sets `status` and `errors` of compiling a file that includes `header`.
function(compile target header)
  file(WRITE ${WORK}/probe.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${LAYERS}/${target} ${WORK}/probe.cpp
                  RESULT_VARIABLE result ERROR_VARIABLE output)
  set(status ${result} PARENT_SCOPE)
  set(errors "${output}" PARENT_SCOPE)
endfunction()

foreach(case "varkon_model;files/grade_file.h" "varkon_model;outputs/run_json.h" "varkon_model;cli/command.h"
             "varkon_files;outputs/run_json.h" "varkon_files;command_line/run_options.h"
             "varkon_outputs;files/safe_file.h" "varkon_command_line;files/safe_file.h"
             "varkon_command_line;cli/command.h" "varkon_cli_parts;window/vkwin01.h")
  list(POP_FRONT case target header)
  compile(${target} ${header})
  string(FIND "${errors}" "${header}: No such file" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${target} can include ${header}, a layer above it: ${errors}")
  endif()
endforeach()

foreach(case "varkon_model;model/core/glob_var.h" "varkon_files;model/core/glob_var.h" "varkon_files;files/safe_file.h"
             "varkon_outputs;model/quench/quench_run.h" "varkon_command_line;model/quench/quench_run.h"
             "varkon_cli_parts;files/open_case.h" "varkon_cli_parts;outputs/run_json.h")
  list(POP_FRONT case target header)
  compile(${target} ${header})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${target} cannot include ${header}, a layer below it: ${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
