# Runs a replay program over every file of a corpus folder (cmake -P).
file(GLOB inputs ${CORPUS}/*)
if(NOT inputs)
  message(FATAL_ERROR "empty corpus ${CORPUS}")
endif()
execute_process(COMMAND ${REPLAY} ${inputs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "replay failed: ${rc}")
endif()
