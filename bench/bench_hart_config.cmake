# The benchmark starts hart-sim from the build's program folder.
if(TARGET hart-sim)
  add_dependencies(${_name} hart-sim)
endif()
