# The fuzz targets, listed once: each is fuzz/<name>_fuzz.cpp over the library named beside it.
# fuzz/CMakeLists.txt links them with libFuzzer (scripts/fuzz runs them); the test run replays
# their corpora without it (tests/reliability).
set(korvel_fuzz_targets
  settings_file  korvel_settings
  intel_hex      korvel_firmware_file
  road_replies   korvel_update)

# Calls `function_name(target library)` for every fuzz target.
function(korvel_for_each_fuzz_target function_name)
  set(pairs ${korvel_fuzz_targets})
  while(pairs)
    list(POP_FRONT pairs target library)
    cmake_language(CALL ${function_name} ${target} ${library})
  endwhile()
endfunction()
