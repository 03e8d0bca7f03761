# Runs a program for a test and passes only when both hold: it exits with the expected code
# (default 0; a crash or a signal never passes) and its output (stdout and stderr together)
# matches a regular expression. CTest's PASS_REGULAR_EXPRESSION alone ignores the exit code, so a
# program that prints its summary and then crashes would pass.
#
#   cmake -DEXPECT_OUTPUT=<regex> [-DEXPECT_EXIT=<code>] -P run_and_match.cmake -- <program> [args...]
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED EXPECT_EXIT)
  set(EXPECT_EXIT 0)
endif()
if(NOT DEFINED EXPECT_OUTPUT)
  message(FATAL_ERROR "run_and_match: give -DEXPECT_OUTPUT=<regex> (\".*\" when any output will do)")
endif()

# The command is everything after "--".
set(command "")
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(seen_separator)
    # An argument may hold ';' (a shell command line): keep it one argument.
    string(REPLACE ";" "\\;" argument "${CMAKE_ARGV${i}}")
    list(APPEND command "${argument}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "run_and_match: no command after --")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")

set(problems "")
# A crash is not a number ("Subprocess aborted", "Segmentation fault"); an exit code is.
if(NOT result STREQUAL EXPECT_EXIT)
  string(APPEND problems "\n  it ended with \"${result}\", not with exit code ${EXPECT_EXIT}")
endif()
if(NOT output MATCHES "${EXPECT_OUTPUT}")
  string(APPEND problems "\n  its output does not match \"${EXPECT_OUTPUT}\"")
endif()
if(problems)
  list(JOIN command " " shown)
  message(FATAL_ERROR "run_and_match: ${shown}${problems}")
endif()
