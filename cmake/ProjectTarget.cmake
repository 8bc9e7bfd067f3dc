# Settings every target of the project's own code shares.
function(tamarindhall_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    target_include_directories(${target} PUBLIC ${TAMARINDHALL_INCLUDE_DIRS} ${CMAKE_BINARY_DIR}/generated)
endfunction()
