# The pictures the program packs: the icons (SVG, packed as they are under
# ":/icons/<name>") and the logos (drawn as SVG, rendered to PNG at build time
# and packed under ":/logos/<name>.png"). Programs, test programs included,
# pack them by adding TAMARINDHALL_ICONS_QRC and TAMARINDHALL_LOGOS_QRC to
# their sources, like the fonts.

set(TAMARINDHALL_ICONS_QRC "${CMAKE_SOURCE_DIR}/resources/icons/icons.qrc")

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed to render the logos")
endif()

# The logos are paths only (no text), so the pictures do not depend on the
# fonts installed on the build machine. Each PNG has the size its SVG gives.
set(TAMARINDHALL_LOGO_NAMES
    vtn-logo-white
    tamarindhall-logo-small
    inkbarrow-logo-small
    quillmere-logo-small
    brackenfold-logo-small
    Owlcairn-logo-245
    ferncrest-logo-245
    ryn-logo-245)

set(_logos_dir "${CMAKE_BINARY_DIR}/generated/logos")
file(MAKE_DIRECTORY "${_logos_dir}")
set(_logo_pngs)
set(_qrc "<RCC>\n  <qresource prefix=\"/logos\">\n")
foreach(_name IN LISTS TAMARINDHALL_LOGO_NAMES)
    set(_svg "${CMAKE_SOURCE_DIR}/resources/logos/${_name}.svg")
    set(_png "${_logos_dir}/${_name}.png")
    add_custom_command(OUTPUT "${_png}"
        COMMAND "${RSVG_CONVERT}" --format=png --output "${_png}.tmp" "${_svg}"
        COMMAND ${CMAKE_COMMAND} -E rename "${_png}.tmp" "${_png}"
        DEPENDS "${_svg}"
        COMMENT "Rendering logo ${_name}.png"
        VERBATIM)
    list(APPEND _logo_pngs "${_png}")
    string(APPEND _qrc "    <file alias=\"${_name}.png\">${_png}</file>\n")
endforeach()
string(APPEND _qrc "  </qresource>\n</RCC>\n")
add_custom_target(tamarindhall_logos ALL DEPENDS ${_logo_pngs})

set(_logos_qrc "${_logos_dir}/logos.qrc")
file(WRITE "${_logos_qrc}.tmp" "${_qrc}")
configure_file("${_logos_qrc}.tmp" "${_logos_qrc}" COPYONLY)
set(TAMARINDHALL_LOGOS_QRC "${_logos_qrc}")
