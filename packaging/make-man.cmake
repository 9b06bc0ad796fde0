# Build step: the manual page tarvelin-check.1.gz made from the checker's own --help text (help-to-man.awk),
# compressed as Debian wants it (gzip -9n: best compression, no name or time stamp inside).
# Variables: CHECKER, AWK, GZIP, SCRIPT, VERSION, OUT.
execute_process(
  COMMAND "${CHECKER}" --help
  COMMAND "${AWK}" -v "version=${VERSION}" -f "${SCRIPT}"
  OUTPUT_FILE "${OUT}.tmp"
  RESULTS_VARIABLE results)
foreach(result IN LISTS results)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "tarvelin-check --help | help-to-man.awk failed: ${results}")
  endif()
endforeach()
execute_process(COMMAND "${GZIP}" -9n -c "${OUT}.tmp" OUTPUT_FILE "${OUT}" RESULT_VARIABLE result)
file(REMOVE "${OUT}.tmp")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${result}")
endif()
