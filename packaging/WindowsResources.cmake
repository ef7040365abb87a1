# pidterm.exe's Windows resources: its icon, drawn from the SVG at build time, and its version
# information (packaging/windows/pidterm.rc.in).

include(${PROJECT_SOURCE_DIR}/cmake/IconImages.cmake)

# pidterm_windows_resources(TARGET): compiles the resources into TARGET.
function(pidterm_windows_resources target)
    set(folder ${CMAKE_BINARY_DIR}/packaging/windows)
    set(PIDTERM_ICO ${folder}/pidterm.ico)
    pidterm_icon_ico(${PROJECT_SOURCE_DIR}/ui/desktop/${PIDTERM_APP_ID}.svg ${PIDTERM_ICO})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/pidterm.rc.in ${folder}/pidterm.rc
                   @ONLY)
    target_sources(${target} PRIVATE ${folder}/pidterm.rc)
    set_source_files_properties(${folder}/pidterm.rc PROPERTIES OBJECT_DEPENDS ${PIDTERM_ICO})
endfunction()
