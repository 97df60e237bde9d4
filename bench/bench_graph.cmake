# The comparison with QCustomPlot (Debian's libqcustomplot-dev), when it is installed.
find_path(QCUSTOMPLOT_INCLUDE_DIR qcustomplot.h)
find_library(QCUSTOMPLOT_LIBRARY NAMES QCustomPlot qcustomplot)
if(QCUSTOMPLOT_INCLUDE_DIR AND QCUSTOMPLOT_LIBRARY)
  target_include_directories(${_name} PRIVATE ${QCUSTOMPLOT_INCLUDE_DIR})
  target_link_libraries(${_name} PRIVATE ${QCUSTOMPLOT_LIBRARY} Qt5::Widgets Qt5::PrintSupport)
  target_compile_definitions(${_name} PRIVATE NAVU_HAVE_QCUSTOMPLOT QCUSTOMPLOT_USE_LIBRARY)
endif()
