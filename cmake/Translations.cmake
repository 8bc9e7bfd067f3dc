# tamarindhall_add_translations(<target> <qrc name> <ts files...>)
#
# Compiles the Qt translation sources with lrelease at build time and packs the
# results into <target> as ":/localizations/<locale>.qm", in a resource named
# <qrc name> (its registration function is qInitResources_<qrc name>). The
# .qm files live only in the build tree.
#
# Only the .qm files may sit under ":/localizations/": the language list makes
# a row of every entry there.
#
# A new text of L10n reaches every translation source with
#   lupdate -locations none -no-obsolete app/l10n.cpp -ts resources/localizations/*.ts
# and tst_l10n fails until each file translates it.
function(tamarindhall_add_translations target qrc_name)
    set(_dir "${CMAKE_CURRENT_BINARY_DIR}/localizations")
    file(MAKE_DIRECTORY "${_dir}")
    set_source_files_properties(${ARGN} PROPERTIES OUTPUT_LOCATION "${_dir}")
    qt5_add_translation(qm_outputs ${ARGN})

    set(_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/localizations\">\n")
    foreach(_qm IN LISTS qm_outputs)
        get_filename_component(_name "${_qm}" NAME)
        string(APPEND _qrc "    <file>${_name}</file>\n")
    endforeach()
    string(APPEND _qrc "</qresource>\n</RCC>\n")
    # Written at configure time so that the resource compiler's dependency
    # scan sees the .qm files; rewritten only when the list changes.
    set(_qrc_file "${_dir}/${qrc_name}.qrc")
    file(CONFIGURE OUTPUT "${_qrc_file}" CONTENT "${_qrc}")

    qt5_add_resources(_rcc_sources "${_qrc_file}")
    set_source_files_properties(${_rcc_sources} PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE ${_rcc_sources} ${ARGN})
endfunction()
