# The folders of src/, bottom first. Each folder is one library, vorn_<folder>,
# that links, and whose files include, only folders before it in this list;
# the tests of tests/<folder> keep the same rule. VerificaCamadas.cmake (the
# test `camadas`) checks the includes, vorn_module and src/CMakeLists.txt the
# links.
set(VORN_CAMADAS platform geo sightings maps place navigation resources widgets app)

# Libraries from outside that only the widget kit and the folders after it use.
set(VORN_SO_JANELAS Qt6::Widgets Qt6::DBus PkgConfig::XCB)

# vorn_verifica_ligacoes(CAMADA LIB...): stops the configuration when layer
# CAMADA links a layer that is not below it, or a widget library below the kit.
function(vorn_verifica_ligacoes camada)
  list(FIND VORN_CAMADAS ${camada} nivel)
  if(nivel LESS 0)
    message(FATAL_ERROR "src/${camada} is not a layer: add it to VORN_CAMADAS (cmake/Camadas.cmake)")
  endif()
  list(FIND VORN_CAMADAS widgets nivelJanelas)
  foreach(lib ${ARGN})
    if(lib MATCHES "^vorn_(.+)$")
      list(FIND VORN_CAMADAS ${CMAKE_MATCH_1} outro)
      if(outro GREATER_EQUAL nivel)
        message(FATAL_ERROR "vorn_${camada} links ${lib}, which is not a layer below it (cmake/Camadas.cmake)")
      endif()
    elseif(lib IN_LIST VORN_SO_JANELAS AND nivel LESS nivelJanelas)
      message(FATAL_ERROR "vorn_${camada} links ${lib}, which only the widget kit and the layers above it use "
                          "(cmake/Camadas.cmake)")
    endif()
  endforeach()
endfunction()

# vorn_verifica_camadas(): the same check on every layer's links as they end
# up, whoever added them (src/CMakeLists.txt runs it when the whole project
# has been read).
function(vorn_verifica_camadas)
  foreach(camada ${VORN_CAMADAS})
    get_target_property(ligacoes vorn_${camada} LINK_LIBRARIES)
    get_target_property(interface vorn_${camada} INTERFACE_LINK_LIBRARIES)
    list(APPEND ligacoes ${interface})
    list(FILTER ligacoes EXCLUDE REGEX "-NOTFOUND$")
    vorn_verifica_ligacoes(${camada} ${ligacoes})
  endforeach()
endfunction()
