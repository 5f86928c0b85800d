# Warnings and sanitizers for every target of the project, as one interface library.
add_library(korvel_warnings INTERFACE)
if(MSVC)
  target_compile_options(korvel_warnings INTERFACE /W4 /WX)
else()
  target_compile_options(korvel_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)
  # GCC 12 at -O3 reports overlapping copies inside std::string concatenation that cannot
  # happen (GCC bug 105651); the check stays on at every other level.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(korvel_warnings INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
  endif()
endif()

if(KORVEL_SANITIZE)
  target_compile_options(korvel_warnings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(korvel_warnings INTERFACE -fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot be combined with the address sanitizer: a build of its own, for the
# tests where threads meet (the window's press worker and its window).
if(KORVEL_SANITIZE_THREAD)
  target_compile_options(korvel_warnings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(korvel_warnings INTERFACE -fsanitize=thread)
endif()
