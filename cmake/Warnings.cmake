# Strict warnings for the project's own targets.
function(velomark_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
  if(VELOMARK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
