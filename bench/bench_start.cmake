# Waits for the window with Qt Test and plays against the calibrator simulator.
target_link_libraries(${_name} PRIVATE Qt5::Test)
if(TARGET navu-sim)
  add_dependencies(${_name} navu-sim)
endif()
