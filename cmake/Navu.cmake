# Helpers shared by every folder of the project.

# navu_add_library(<target> [LIBS <libs>...] [EXCLUDE <files>...])
# A library from every source file of the current folder (but the EXCLUDE
# ones, e.g. a program's main.cpp); sources are included from the repository
# root ("framework/HParameter.h"). Static, or shared with NAVU_SHARED_LIBS;
# a shared one must resolve every symbol from its own LIBS.
function(navu_add_library target)
  cmake_parse_arguments(A "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(_x IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  if(NAVU_SHARED_LIBS)
    add_library(${target} SHARED ${_sources})
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  else()
    add_library(${target} STATIC ${_sources})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_LIBS})
endfunction()

# navu_tsan_annotate(<target>)
# In ThreadSanitizer builds, makes Qt's locks, threads and event queues visible
# to the sanitizer in a test or program (tests/support/TsanQtSync.cpp).
function(navu_tsan_annotate target)
  if(NAVU_TSAN)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TsanQtSync.cpp)
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  endif()
endfunction()

# Our programs that the tests start (configurator, workstation, simulators).
set(NAVU_TSAN_PROGRAMS NAVU_HART ARM_NAVU navu-sim hart-sim kr70-sim)

# In ThreadSanitizer builds these programs are annotated like the tests, and
# write their reports to files in tsan-reports/ of the build folder: a test
# rarely shows its children's error output. Run once the whole tree is read.
function(navu_tsan_programs)
  if(NOT NAVU_TSAN)
    return()
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tsan-reports)
  foreach(program IN LISTS NAVU_TSAN_PROGRAMS)
    if(TARGET ${program})
      navu_tsan_annotate(${program})
      target_compile_definitions(${program} PRIVATE
          NAVU_TSAN_REPORT_PATH="${CMAKE_BINARY_DIR}/tsan-reports/report")
    endif()
  endforeach()
endfunction()
if(NAVU_TSAN)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL navu_tsan_programs)
endif()

# navu_add_test(<name> SOURCES <files>... [LIBS <libs>...] [SERIAL] [LABELS <labels>...])
# One Qt Test executable registered with CTest, run headless.
function(navu_add_test name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(NAVU_SANITIZE)
    # Line tables only (file:line in sanitizer reports, inlined frames too): the descriptions of
    # types and variables made most of each test program's size.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  endif()
  target_compile_definitions(${name} PRIVATE
      NAVU_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
      NAVU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      NAVU_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(NAVU_TSAN)
    navu_tsan_annotate(${name})
    list(APPEND T_ENV
         "TSAN_OPTIONS=halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
      TIMEOUT ${T_TIMEOUT}
      LABELS "${T_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${T_ENV}")
  if(T_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# navu_add_test_folder(LIBS <libs>... [SERIAL])
# Every tst_*.cpp of the current folder becomes one test executable.
function(navu_add_test_folder)
  cmake_parse_arguments(F "SERIAL" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src IN LISTS _tests)
    get_filename_component(_name ${src} NAME_WE)
    set(_serial)
    if(F_SERIAL)
      set(_serial SERIAL)
    endif()
    navu_add_test(${_name} SOURCES ${src} LIBS ${F_LIBS} LABELS ${F_LABELS} ${_serial})
  endforeach()
endfunction()
