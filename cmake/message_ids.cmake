# Generates platform/message_id.h from the string table, so that every layer
# can report by message id while the texts stay with the front ends in ui/.
set(string_table ${CMAKE_SOURCE_DIR}/src/ui/string_table.inc)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${string_table})
file(STRINGS ${string_table} string_lines REGEX "^STRING\\(")
set(message_ids "")
foreach(line IN LISTS string_lines)
  if(NOT line MATCHES "^STRING\\(([0-9]+), *([A-Z0-9_]+),")
    message(FATAL_ERROR "unreadable string table line: ${line}")
  endif()
  string(APPEND message_ids "  ${CMAKE_MATCH_2} = ${CMAKE_MATCH_1},\n")
endforeach()
set(ZEP_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${ZEP_GENERATED_DIR}/platform/message_id.h CONTENT
"// Generated from src/ui/string_table.inc by cmake/message_ids.cmake; do not edit.
#pragma once

enum MessageId : int {
${message_ids}};
" @ONLY)
