include(${CMAKE_CURRENT_LIST_DIR}/Camadas.cmake)

# vorn_module(NAME DEPS ...): static library vorn_NAME from every .cpp in the
# calling folder. Headers are included as "NAME/File.h" from src/. NAME is a
# layer of Camadas.cmake, and DEPS only layers below it.
function(vorn_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  vorn_verifica_ligacoes(${name} ${ARG_DEPS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(vorn_${name} STATIC ${sources})
  target_include_directories(vorn_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vorn_${name} PUBLIC ${ARG_DEPS})
endfunction()

# vorn_test(DIR DEPS ... [QT nucleo|grafico|janelas] [SERVIDOR_PG stem...]
#           [CORRIDA_PARTILHADA stem:Suite...] [LENTOS stem...]):
# one GoogleTest executable DIR_<stem> for every <stem>_test.cpp in the
# calling folder (other .cpp files there are shared fixtures linked into
# each), each test registered with CTest. QT is the application object of
# its main (tests/support/main.cpp): a core one, a graphical one without
# widgets (the default) or a widget one. The tests of the stems named after
# SERVIDOR_PG run with the test PostgreSQL server that the fixture
# servidor_pg starts (tests/CMakeLists.txt). The cases of each suite named
# after CORRIDA_PARTILHADA (with the stem of its file) are one CTest test that
# runs them in one process, so that they share what their fixture makes once.
# The cases of the stems named after LENTOS get the longer timeout below; those
# of the stems named after VISUALIZADOR start the real map viewer on a virtual
# screen.
# Each case's CTest timeout, in seconds, is a bound on a hang only. A machine
# loaded to eight times its cores (four suites side by side, load 60-70) ran
# each case 10 to 25 times slower than a suite alone: the timeouts are about
# 25 times the slowest case of each kind in a suite alone, on 8 cores.
# Cases up to about 35 s in a suite alone (an Access import of the sample
# database six times: 12 s there, 537 s at load 70).
set(VORN_TEST_TIMEOUT 900)
# A suite run in one process (CORRIDA_PARTILHADA): up to about 30 s there.
set(VORN_TEST_TIMEOUT_PARTILHADA 1800)
# The programs whose cases sweep a large table of values or the whole demo
# database, make a demo folder, or start several database servers or virtual
# screens: up to about 35 s in a suite alone, 880 s at load 70.
set(VORN_TEST_TIMEOUT_LENTO 1800)
# The cases that start the real map viewer on a virtual screen: up to 60 s in
# a suite alone, more than 360 s at load 70.
set(VORN_TEST_TIMEOUT_VISUALIZADOR 1800)

# What each test is meant to run with, one line per test program or shared
# suite: "programa|suite;<executable or name>;<timeout>;<environment...>". The
# test propriedades_testes compares the generated test list with it.
set(VORN_TESTES_ESPERADOS ${PROJECT_BINARY_DIR}/testes-esperados.txt)
set_property(GLOBAL PROPERTY VORN_TESTES_ESPERADOS "")
function(vorn_espera_teste linha)
  string(REPLACE ";" "|" linha "${linha}")
  set_property(GLOBAL APPEND PROPERTY VORN_TESTES_ESPERADOS "${linha}")
endfunction()

function(vorn_test dir)
  cmake_parse_arguments(ARG "" "QT" "DEPS;SERVIDOR_PG;CORRIDA_PARTILHADA;LENTOS;VISUALIZADOR" ${ARGN})
  if(NOT ARG_QT)
    set(ARG_QT grafico)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB fixtures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER fixtures EXCLUDE REGEX "_test\\.cpp$")
  foreach(test ${tests})
    get_filename_component(stem ${test} NAME_WE)
    set(target ${dir}_${stem})
    add_executable(${target} ${test} ${fixtures})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE vorn_testsupport_${ARG_QT} ${ARG_DEPS})
    target_compile_definitions(${target} PRIVATE
      VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Every case runs in a process of its own: a fixed-address executable
    # starts without relocating its own pointers first.
    target_link_options(${target} PRIVATE -no-pie)
    set(ambiente "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
    set(servidor)
    if(stem IN_LIST ARG_SERVIDOR_PG)
      list(APPEND ambiente "VORN_PG_ESTADOS=${VORN_PG_ESTADOS}")
      set(servidor FIXTURES_REQUIRED servidor_pg)
    endif()
    set(prazo ${VORN_TEST_TIMEOUT})
    if(stem IN_LIST ARG_LENTOS)
      set(prazo ${VORN_TEST_TIMEOUT_LENTO})
    elseif(stem IN_LIST ARG_VISUALIZADOR)
      set(prazo ${VORN_TEST_TIMEOUT_VISUALIZADOR})
    endif()
    set(juntas)
    foreach(par ${ARG_CORRIDA_PARTILHADA})
      string(REPLACE ":" ";" par "${par}")
      list(GET par 0 stemDaSuite)
      list(GET par 1 suite)
      if(stemDaSuite STREQUAL stem)
        list(APPEND juntas "${suite}.*")
        add_test(NAME ${suite} COMMAND ${target} --gtest_filter=${suite}.*)
        set(prazoDaSuite ${VORN_TEST_TIMEOUT_PARTILHADA})
        if(prazo GREATER prazoDaSuite)
          set(prazoDaSuite ${prazo})
        endif()
        set_tests_properties(${suite} PROPERTIES ENVIRONMENT "${ambiente}" ${servidor} TIMEOUT ${prazoDaSuite})
        vorn_espera_teste("suite;${suite};${prazoDaSuite};${ambiente}")
      endif()
    endforeach()
    set(filtro "*")
    if(juntas)
      list(JOIN juntas ":" filtro)
      set(filtro "-${filtro}")
    endif()
    # Several CTest runs started together after a build would each discover
    # the program's cases again, writing their list in place while another
    # reads it half-written: a lock taken before the discovery's file and let
    # go after the properties' file makes them take turns.
    set(trinco ${CMAKE_CURRENT_BINARY_DIR}/${target}_descoberta.lock)
    set(tranca ${CMAKE_CURRENT_BINARY_DIR}/${target}_tranca.cmake)
    file(WRITE ${tranca} "file(LOCK [==[${trinco}]==] GUARD PROCESS TIMEOUT 600)\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${tranca})
    # The discovered cases get their properties from a file that CTest reads
    # after the discovery's own: a list value (the environment) given through
    # the discovery's PROPERTIES is split into words, and every property after
    # it is lost.
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      TEST_FILTER "${filtro}"
      TEST_LIST ${target}_TESTS)
    set(propriedades ${CMAKE_CURRENT_BINARY_DIR}/${target}_propriedades.cmake)
    file(WRITE ${propriedades}
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES\n"
      "    ENVIRONMENT [==[${ambiente}]==] ${servidor} TIMEOUT ${prazo})\n"
      "endif()\n"
      "file(LOCK [==[${trinco}]==] RELEASE)\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${propriedades})
    vorn_espera_teste("programa;$<TARGET_FILE:${target}>;${prazo};${ambiente}")
  endforeach()
endfunction()

# vorn_add_subfolders(): add_subdirectory for every folder beside the calling
# CMakeLists.txt that has its own CMakeLists.txt, in name order.
function(vorn_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
