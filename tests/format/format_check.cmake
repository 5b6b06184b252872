# Fails when a C or C++ file of the project is not laid out as .clang-format says.
# Usage: cmake -DCLANG_FORMAT=<clang-format> -DSOURCE_DIR=<redtrace source> -P format_check.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found: install Debian's clang-format (scripts/install-deps test)")
endif()
# Every folder of the project's own, leaving out build trees, hidden folders and npm's packages.
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(sources)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT entry MATCHES "^(build|\\.)")
    file(GLOB_RECURSE found ${SOURCE_DIR}/${entry}/*.c ${SOURCE_DIR}/${entry}/*.cpp ${SOURCE_DIR}/${entry}/*.h)
    list(APPEND sources ${found})
  endif()
endforeach()
# Packages npm installs for the tests (ESLint, puppeteer-core) are not the project's.
list(FILTER sources EXCLUDE REGEX "/node_modules/")
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C or C++ files under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${errors}\nnot laid out as .clang-format says; to lay them out: "
    "${CLANG_FORMAT} -i <files> (every file: git ls-files '*.c' '*.cpp' '*.h' | xargs ${CLANG_FORMAT} -i)")
endif()
message(STATUS "${count} C and C++ files laid out as .clang-format says")
