# Installing zep and packaging it for Debian (cpack -G DEB).
#
# Layout: bin/zep; lib/zepora/zepsfx.exe, where zep sfx looks for the stub
# beside its own folder; the man page and the bash completion in their usual
# places. The stub comes from the cross build (ZEP_STUB); the man page and the
# completion are generated from zep's option table (target zep_docs).

install(TARGETS zep RUNTIME DESTINATION bin)
if(ZEP_STUB)
  # OPTIONAL: the cross build may come after the native one is configured.
  install(FILES ${ZEP_STUB} DESTINATION lib/zepora OPTIONAL)
endif()
set(ZEP_DOCS ${CMAKE_BINARY_DIR}/tools/zep)
install(FILES ${ZEP_DOCS}/zep.1 DESTINATION share/man/man1)
install(FILES ${ZEP_DOCS}/zep.bash DESTINATION share/bash-completion/completions RENAME zep)

set(CPACK_PACKAGE_NAME zepora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
