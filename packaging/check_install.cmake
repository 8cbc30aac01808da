# Installs the build into a fresh prefix and builds the Debian package, then
# checks what a user gets: the programs, the desktop files, the man page, the
# examples, and the package's declared dependencies.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P check_install.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/varkon bin/varkon-cli share/applications/varkon.desktop share/icons/hicolor/scalable/apps/varkon.svg
             share/metainfo/varkon.metainfo.xml share/man/man1/varkon-cli.1 share/doc/varkon/README.md
             share/doc/varkon/examples/C45.gam share/doc/varkon/examples/water.scm)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${prefix}/share/man/man1/varkon-cli.1" man)
if(NOT man MATCHES "\\.TH VARKON-CLI 1" OR NOT man MATCHES "SUBCOMMAND")
  message(FATAL_ERROR "the man page does not hold the --help text")
endif()

execute_process(COMMAND cpack -G DEB -B "${WORK_DIR}/package" WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${out}")
endif()
file(GLOB deb "${WORK_DIR}/package/varkon_*.deb")
if(NOT deb)
  message(FATAL_ERROR "cpack wrote no .deb: ${out}")
endif()
execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends RESULT_VARIABLE status)
foreach(library libqt6widgets6 libqt6charts6 libqt6svg6 libstdc\\+\\+6 qt6-qpa-plugins)
  if(NOT depends MATCHES "${library}")
    message(FATAL_ERROR "the package does not depend on ${library}: ${depends}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE contents)
if(NOT contents MATCHES "usr/bin/varkon-cli" OR NOT contents MATCHES "usr/share/applications/varkon.desktop")
  message(FATAL_ERROR "the package lacks the programs or the desktop entry: ${contents}")
endif()
