# The xlsx layer stands alone: the benchmark needs no other project library.
set_property(TARGET ${_name} PROPERTY LINK_LIBRARIES navu_xlsx)
