# Run by CPack on its staging tree before the package is made: removes the .comment and .note
# sections from every program and from the trend's module, which the plain strip leaves in.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/${CPACK_VT480_PRIVATE_LIBDIR}/*)
foreach(program IN LISTS programs)
    execute_process(
        COMMAND ${CPACK_VT480_STRIP} --remove-section=.comment --remove-section=.note ${program}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
