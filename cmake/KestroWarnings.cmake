# Warnings for our own targets: kestro_warnings(<target>).
function(kestro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
endfunction()
