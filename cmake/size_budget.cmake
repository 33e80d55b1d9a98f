# Prints the size of FILE and fails when it exceeds BUDGET bytes.
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
if(size GREATER BUDGET)
  message(FATAL_ERROR "${name} is ${size} bytes, over its budget of ${BUDGET}")
endif()
message(STATUS "${name}: ${size} bytes (budget ${BUDGET})")
