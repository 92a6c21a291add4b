# SPDX-License-Identifier: GPL-3.0-or-later
# Runs make-countries.py on a sample and fails unless the output equals the expected file.
execute_process(COMMAND /usr/bin/python3 ${SCRIPT} ${INPUT} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make-countries.py failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  file(READ ${OUTPUT} got)
  message(FATAL_ERROR "Countries list differs from ${EXPECTED}:\n${got}")
endif()
