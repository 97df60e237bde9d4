# Watches the program's window through the X server of its own Xvfb (libx11-dev) and starts the
# program and the calibrator simulator of this build.
find_package(X11 REQUIRED)
target_link_libraries(${_name} PRIVATE X11::X11)
add_dependencies(${_name} ARM_NAVU)
if(TARGET navu-sim)
  add_dependencies(${_name} navu-sim)
endif()
