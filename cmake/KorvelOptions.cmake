# Warnings and sanitizers for every target of the project, as one interface library.
add_library(korvel_warnings INTERFACE)
if(MSVC)
  target_compile_options(korvel_warnings INTERFACE /W4 /WX)
else()
  target_compile_options(korvel_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)
endif()

if(KORVEL_SANITIZE)
  target_compile_options(korvel_warnings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(korvel_warnings INTERFACE -fsanitize=address,undefined)
endif()
