# Every test of the binary runs on SDL's dummy video driver, with no display.
get_property(tests DIRECTORY PROPERTY TESTS)
foreach(test ${tests})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "SDL_VIDEODRIVER=dummy" "DISPLAY=" "WAYLAND_DISPLAY=")
  # the location service's client and its fake stand on GLib's D-Bus
  if(test MATCHES "LocationService")
    get_filename_component(folder ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${folder}/glib-leaks.supp:print_suppressions=0")
  endif()
endforeach()
