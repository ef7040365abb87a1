# Fails unless the icon that the desktop entry (Icon=) and the AppStream metadata (stock icon) name
# is installed as a scalable icon of the hicolor theme, where desktops look it up by that name.
# Called with -DSHARE=<installed share folder> -DAPP_ID=<application id>.

file(STRINGS ${SHARE}/applications/${APP_ID}.desktop entry_icon REGEX "^Icon=")
string(REPLACE "Icon=" "" entry_icon "${entry_icon}")
file(READ ${SHARE}/metainfo/${APP_ID}.metainfo.xml metainfo)
string(REGEX MATCH "<icon type=\"stock\">([^<]*)</icon>" unused "${metainfo}")
set(metainfo_icon "${CMAKE_MATCH_1}")

foreach(source IN ITEMS entry metainfo)
    set(name "${${source}_icon}")
    set(path ${SHARE}/icons/hicolor/scalable/apps/${name}.svg)
    if(name STREQUAL "" OR NOT EXISTS ${path})
        message(FATAL_ERROR "The ${source} names icon '${name}', but ${path} is not installed")
    endif()
endforeach()
