# cmake -DINPUT=file -DOUTPUT=file.gz -DGZIP=gzip -P Gzip.cmake
#
# Compresses INPUT into OUTPUT as Debian wants documentation compressed:
# gzip -9, and -n so that neither the file's name nor its time goes into the
# header (the same source gives the same bytes). OUTPUT's folder is made
# first: a Makefile generator, unlike Ninja, does not make the folders of a
# custom command's outputs.
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${GZIP} -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT}.tmp
  RESULT_VARIABLE status ERROR_VARIABLE reason)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  string(STRIP "${reason}" reason)
  message(FATAL_ERROR "Compressing ${INPUT} into ${OUTPUT} failed (${status}): ${reason}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
