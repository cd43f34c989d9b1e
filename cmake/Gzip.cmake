# cmake -DINPUT=file -DOUTPUT=file.gz -DGZIP=gzip -P Gzip.cmake
#
# Compresses INPUT into OUTPUT as Debian wants documentation compressed:
# gzip -9, and -n so that neither the file's name nor its time goes into the
# header (the same source gives the same bytes).
execute_process(COMMAND ${GZIP} -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
