# The English catalogue as the code needs it: lupdate run over the sources changes nothing in it
# (no text of the code is missing, none is left over), and every text has its translation.
#   cmake -DRUN=<build>/app/lupdate_run.cmake -DWORK=<scratch dir> -P catalogue_test.cmake
include(${RUN})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS_FILE} NAME)
set(copy ${WORK}/${name})
file(COPY_FILE ${TS_FILE} ${copy})
execute_process(COMMAND ${LUPDATE} @${LUPDATE_SOURCES} ${LUPDATE_OPTIONS} -ts ${copy}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${status}):\n${output}${errors}")
endif()
file(READ ${TS_FILE} kept)
file(READ ${copy} updated)
if(NOT kept STREQUAL updated)
    message(FATAL_ERROR "${TS_FILE} is behind the code (${output}): run\n"
        "  cmake --build build --target update_translations\n"
        "and translate its new texts; lupdate's version is ${copy}")
endif()
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\"" open
    "${updated}")
if(open)
    message(FATAL_ERROR "texts without a translation in ${TS_FILE}:\n${open}")
endif()
message(STATUS "${name}: ${output}")
