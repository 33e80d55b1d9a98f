# Installing zep and packaging it for Debian (cpack -G DEB).
#
# Layout: bin/zep; lib/zepora/zepsfx.exe, where zep sfx looks for the stub
# beside its own folder; the man page and the bash completion in their usual
# places. The stub comes from the cross build (ZEP_STUB), the man page from
# ZEP_MAN_PAGE when set.
set(ZEP_VERSION "1.0.0" CACHE STRING "The version of the zep package")
set(ZEP_MAN_PAGE "" CACHE FILEPATH "zep.1, installed in share/man/man1 when given")

install(TARGETS zep RUNTIME DESTINATION bin)
if(ZEP_STUB)
  # OPTIONAL: the cross build may come after the native one is configured.
  install(FILES ${ZEP_STUB} DESTINATION lib/zepora OPTIONAL)
endif()
if(ZEP_MAN_PAGE AND EXISTS ${ZEP_MAN_PAGE})
  install(FILES ${ZEP_MAN_PAGE} DESTINATION share/man/man1)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/tools/zep/completion/zep.bash DESTINATION share/bash-completion/completions
        RENAME zep)

set(CPACK_PACKAGE_NAME zepora)
set(CPACK_PACKAGE_VERSION ${ZEP_VERSION})
set(CPACK_PACKAGE_VENDOR Zepora)
set(CPACK_PACKAGE_CONTACT "Zepora maintainers <maintainers@zepora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "zep, the Zepora archive tool, and the Windows installer stub")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
