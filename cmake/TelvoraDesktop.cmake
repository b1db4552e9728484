# telvora_desktop_app(<target> <id>): a window program's desktop files, all named by its
# reverse-DNS id from the program's folder: <id>.desktop, <id>.svg (installed as the theme icon
# and built into the program as :/icons/<id>.svg, for desktops without it) and
# <id>.metainfo.xml.in (the version filled in from project()). The program learns its id as
# TELVORA_DESKTOP_ID.
function(telvora_desktop_app target id)
    target_compile_definitions(${target} PRIVATE TELVORA_DESKTOP_ID="${id}")
    qt_add_resources(${target} "${target}_icon" PREFIX /icons FILES ${id}.svg)
    configure_file(${id}.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${id}.metainfo.xml @ONLY)
    install(FILES ${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endfunction()
