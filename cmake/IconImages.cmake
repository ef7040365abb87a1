# The program's icon as raster images, drawn from its SVG at build time with Debian's librsvg2-bin
# and icoutils: for a Windows build, whose Qt has no SVG support and whose .exe wants an .ico.

find_program(PIDTERM_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(PIDTERM_ICOTOOL icotool REQUIRED)

# The sizes a title bar, a task bar, a menu, the Explorer and a dock ask for.
set(PIDTERM_ICON_SIZES 16 20 24 32 40 48 64 128 256)

# pidterm_icon_pngs(SVG FOLDER OUT_VAR): one PNG per size in FOLDER (icon-SIZE.png); OUT_VAR
# receives their paths.
function(pidterm_icon_pngs svg folder out_var)
    set(pngs)
    foreach(size IN LISTS PIDTERM_ICON_SIZES)
        set(png ${folder}/icon-${size}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${PIDTERM_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
            DEPENDS ${svg}
            VERBATIM)
        list(APPEND pngs ${png})
    endforeach()
    set(${out_var} ${pngs} PARENT_SCOPE)
endfunction()

# pidterm_icon_ico(SVG ICO): ICO holding every size; the 256-pixel image stored as PNG, as
# Windows expects it.
function(pidterm_icon_ico svg ico)
    get_filename_component(folder ${ico} DIRECTORY)
    pidterm_icon_pngs(${svg} ${folder}/ico pngs)
    list(POP_BACK pngs large)
    add_custom_command(OUTPUT ${ico}
        COMMAND ${PIDTERM_ICOTOOL} --create --output=${ico} ${pngs} --raw=${large}
        DEPENDS ${pngs} ${large}
        VERBATIM)
endfunction()
