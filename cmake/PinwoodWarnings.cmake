# pinwood_target_warnings(target): warnings on for our own code, errors when PINWOOD_WERROR is set.
function(pinwood_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  if(PINWOOD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
