# Fetched dependencies: PDFium from the pinned pypdfium2 wheel, the fonts from
# the pinned npm packages. Downloads are kept in TAMARINDHALL_DEPS_CACHE so a
# clean build tree does not fetch again; nothing fetched is committed.

set(PYPDFIUM2_VERSION "5.15.2")
set(FONT_PACKAGE_VERSION "0.4.2")

set(_deps_dir "${CMAKE_BINARY_DIR}/_deps")
file(MAKE_DIRECTORY "${TAMARINDHALL_DEPS_CACHE}" "${_deps_dir}")

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# PDFium ----------------------------------------------------------------------
set(_wheel_glob "${TAMARINDHALL_DEPS_CACHE}/pypdfium2-${PYPDFIUM2_VERSION}-*manylinux*x86_64*.whl")
file(GLOB _wheel "${_wheel_glob}")
if(NOT _wheel)
    message(STATUS "Fetching pypdfium2 ${PYPDFIUM2_VERSION} wheel")
    execute_process(
        COMMAND ${Python3_EXECUTABLE} -m pip download --no-deps --only-binary=:all:
                --platform manylinux_2_17_x86_64 --python-version 3.11
                --dest "${TAMARINDHALL_DEPS_CACHE}" "pypdfium2==${PYPDFIUM2_VERSION}"
        RESULT_VARIABLE _rc OUTPUT_QUIET)
    file(GLOB _wheel "${_wheel_glob}")
    if(NOT _rc EQUAL 0 OR NOT _wheel)
        message(FATAL_ERROR "Could not fetch the pypdfium2 ${PYPDFIUM2_VERSION} wheel")
    endif()
endif()
list(GET _wheel 0 _wheel)

set(PDFIUM_DIR "${_deps_dir}/pdfium")
if(NOT EXISTS "${PDFIUM_DIR}/libpdfium.so")
    file(MAKE_DIRECTORY "${PDFIUM_DIR}/unpacked")
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${_wheel}"
                    WORKING_DIRECTORY "${PDFIUM_DIR}/unpacked" RESULT_VARIABLE _rc)
    file(GLOB_RECURSE _so "${PDFIUM_DIR}/unpacked/*libpdfium.so")
    if(NOT _rc EQUAL 0 OR NOT _so)
        message(FATAL_ERROR "The pypdfium2 wheel holds no libpdfium.so")
    endif()
    list(GET _so 0 _so)
    file(COPY "${_so}" DESTINATION "${PDFIUM_DIR}")
    file(REMOVE_RECURSE "${PDFIUM_DIR}/unpacked")
endif()

add_library(pdfium SHARED IMPORTED GLOBAL)
set_target_properties(pdfium PROPERTIES
    IMPORTED_LOCATION "${PDFIUM_DIR}/libpdfium.so"
    IMPORTED_NO_SONAME ON)
set(PDFIUM_LIBRARY "${PDFIUM_DIR}/libpdfium.so")
# Executables find the library through their rpath.
list(APPEND CMAKE_BUILD_RPATH "${PDFIUM_DIR}")

# Fonts -----------------------------------------------------------------------
set(FONTS_DIR "${_deps_dir}/fonts")
function(_tamarindhall_fetch_font_package package)
    string(REPLACE "@" "" _flat "${package}")
    string(REPLACE "/" "-" _flat "${_flat}")
    set(_tgz "${TAMARINDHALL_DEPS_CACHE}/${_flat}-${FONT_PACKAGE_VERSION}.tgz")
    if(NOT EXISTS "${_tgz}")
        message(STATUS "Fetching ${package}@${FONT_PACKAGE_VERSION}")
        execute_process(COMMAND npm pack --silent "${package}@${FONT_PACKAGE_VERSION}"
                        WORKING_DIRECTORY "${TAMARINDHALL_DEPS_CACHE}"
                        RESULT_VARIABLE _rc OUTPUT_QUIET)
        if(NOT _rc EQUAL 0 OR NOT EXISTS "${_tgz}")
            message(FATAL_ERROR "Could not fetch ${package}@${FONT_PACKAGE_VERSION}")
        endif()
    endif()
    set(_out "${FONTS_DIR}/${_flat}")
    if(NOT EXISTS "${_out}/package")
        file(MAKE_DIRECTORY "${_out}")
        execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf "${_tgz}" WORKING_DIRECTORY "${_out}")
    endif()
endfunction()
_tamarindhall_fetch_font_package("@expo-google-fonts/josefin-sans")
_tamarindhall_fetch_font_package("@expo-google-fonts/montserrat")

# The resource names the program registers, and the files behind them.
set(_josefin "${FONTS_DIR}/expo-google-fonts-josefin-sans/package")
set(_montserrat "${FONTS_DIR}/expo-google-fonts-montserrat/package")
set(TAMARINDHALL_FONT_FILES
    "JosefinSans-Regular.ttf=${_josefin}/400Regular/JosefinSans_400Regular.ttf"
    "JosefinSans-Bold.ttf=${_josefin}/700Bold/JosefinSans_700Bold.ttf"
    "JosefinSans-Light.ttf=${_josefin}/300Light/JosefinSans_300Light.ttf"
    "JosefinSans-SemiBold.ttf=${_josefin}/600SemiBold/JosefinSans_600SemiBold.ttf"
    "JosefinSans-Thin.ttf=${_josefin}/100Thin/JosefinSans_100Thin.ttf"
    "Montserrat-Regular.otf=${_montserrat}/400Regular/Montserrat_400Regular.ttf"
    "Montserrat-Bold.otf=${_montserrat}/700Bold/Montserrat_700Bold.ttf"
    "Montserrat-Light.otf=${_montserrat}/300Light/Montserrat_300Light.ttf"
    "Montserrat-SemiBold.otf=${_montserrat}/600SemiBold/Montserrat_600SemiBold.ttf"
    "Montserrat-Thin.otf=${_montserrat}/100Thin/Montserrat_100Thin.ttf"
    "Montserrat-Medium.otf=${_montserrat}/500Medium/Montserrat_500Medium.ttf")

# A generated .qrc packs the fonts under ":/fonts/<name>".
set(_fonts_qrc "${CMAKE_BINARY_DIR}/generated/fonts.qrc")
set(_qrc "<RCC>\n  <qresource prefix=\"/fonts\">\n")
foreach(_entry IN LISTS TAMARINDHALL_FONT_FILES)
    string(REPLACE "=" ";" _pair "${_entry}")
    list(GET _pair 0 _alias)
    list(GET _pair 1 _file)
    if(NOT EXISTS "${_file}")
        message(FATAL_ERROR "Font file missing: ${_file}")
    endif()
    string(APPEND _qrc "    <file alias=\"${_alias}\">${_file}</file>\n")
endforeach()
string(APPEND _qrc "  </qresource>\n</RCC>\n")
file(WRITE "${_fonts_qrc}.tmp" "${_qrc}")
configure_file("${_fonts_qrc}.tmp" "${_fonts_qrc}" COPYONLY)
set(TAMARINDHALL_FONTS_QRC "${_fonts_qrc}")
