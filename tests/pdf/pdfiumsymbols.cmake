# Fails when a function the engine header declares is not exported by the
# engine library: a missing symbol would otherwise surface only as a load
# failure of every program that links the reader.
#
# cmake -DHEADER=<pdfiumapi.h> -DLIBRARY=<libpdfium.so> -DNM=<nm> [-DEXTRA_NAMES=a;b] -P pdfiumsymbols.cmake

file(READ "${HEADER}" header)
string(REGEX MATCHALL "[ *](FPDF[A-Za-z0-9_]*)\\(" calls "${header}")
set(names ${EXTRA_NAMES})
foreach(call IN LISTS calls)
    string(REGEX REPLACE "^[ *](FPDF[A-Za-z0-9_]*)\\($" "\\1" name "${call}")
    list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(LENGTH names count)
if(count LESS 20)
    message(FATAL_ERROR "Only ${count} engine functions found in ${HEADER}; the declaration pattern no longer matches")
endif()

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE exported RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

set(missing)
foreach(name IN LISTS names)
    if(NOT exported MATCHES "[ \t][TtWwi] ${name}\n")
        list(APPEND missing "${name}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "Not exported by ${LIBRARY}: ${missing}")
endif()
message(STATUS "All ${count} engine functions are exported")
