# Compiles a file that includes one header with the include path of a target, and checks that it
# compiles or that it fails because the header is not found.
# Usage: cmake -DCOMPILER=<c++> -DINCLUDES=<file with one folder a line> -DHEADER=<folder/header.h>
#              -DEXPECT=compiles|hidden -DWORK=<scratch folder> -P include_visible.cmake
cmake_minimum_required(VERSION 3.20)
file(STRINGS ${INCLUDES} folders)
set(flags)
foreach(folder IN LISTS folders)
  if(NOT folder STREQUAL "")
    list(APPEND flags -I${folder})
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cpp "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${WORK}/probe.cpp
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors
  OUTPUT_VARIABLE output)
if(EXPECT STREQUAL "compiles")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should compile with the include path of ${INCLUDES}:\n${errors}")
  endif()
elseif(EXPECT STREQUAL "hidden")
  if(status EQUAL 0)
    message(FATAL_ERROR "${HEADER} compiled with the include path of ${INCLUDES}, which should not see it")
  endif()
  # Failing for any other reason would prove nothing.
  string(FIND "${errors}" "${HEADER}" named)
  if(named EQUAL -1 OR NOT errors MATCHES "No such file|file not found")
    message(FATAL_ERROR "${HEADER} failed, but not as a header that is not found:\n${errors}")
  endif()
else()
  message(FATAL_ERROR "EXPECT is compiles or hidden, not '${EXPECT}'")
endif()
