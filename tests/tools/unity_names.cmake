# The unity check on its fixture: every clash listed with its two places, overloads, aliases of
# one type and names in comments or literals left alone, and exit code 1.
# Run with -DTOOL=<unity_names> -DFIXTURE=<tests/fixtures/unity_names>.
execute_process(COMMAND ${TOOL} ${FIXTURE}/manifest.txt RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(READ ${FIXTURE}/expected_output.txt expected)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "exit code ${code}, expected 1\n${out}${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output differs from expected_output.txt:\n${out}")
endif()
