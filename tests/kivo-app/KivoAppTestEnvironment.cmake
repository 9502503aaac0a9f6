# Every test of the binary runs on SDL's dummy video driver, with no display.
get_property(tests DIRECTORY PROPERTY TESTS)
foreach(test ${tests})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "SDL_VIDEODRIVER=dummy" "DISPLAY=" "WAYLAND_DISPLAY=")
endforeach()
