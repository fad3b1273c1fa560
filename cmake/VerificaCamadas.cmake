# cmake -DRAIZ=<source folder> -P cmake/VerificaCamadas.cmake
#
# Fails, listing each one, when a file of src/<layer> or tests/<layer>
# includes a header of a layer that is not below it or is its own (the order
# of cmake/Camadas.cmake), or when src/ holds a folder that is no layer. A
# test folder may include the test helpers of the folders below it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Camadas.cmake)

if(NOT RAIZ)
  message(FATAL_ERROR "usage: cmake -DRAIZ=<source folder> -P VerificaCamadas.cmake")
endif()

set(erros)
file(GLOB pastas LIST_DIRECTORIES true RELATIVE ${RAIZ}/src ${RAIZ}/src/*)
foreach(pasta ${pastas})
  if(IS_DIRECTORY ${RAIZ}/src/${pasta} AND NOT pasta IN_LIST VORN_CAMADAS)
    list(APPEND erros "src/${pasta}: a folder that is no layer of cmake/Camadas.cmake")
  endif()
endforeach()

foreach(camada ${VORN_CAMADAS})
  list(FIND VORN_CAMADAS ${camada} nivel)
  file(GLOB_RECURSE ficheiros RELATIVE ${RAIZ}
       ${RAIZ}/src/${camada}/*.h ${RAIZ}/src/${camada}/*.cpp ${RAIZ}/src/${camada}/*.c
       ${RAIZ}/tests/${camada}/*.h ${RAIZ}/tests/${camada}/*.cpp)
  foreach(ficheiro ${ficheiros})
    file(STRINGS ${RAIZ}/${ficheiro} inclusoes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(linha ${inclusoes})
      string(REGEX MATCH "\"([A-Za-z0-9_]+)/" _ "${linha}")
      list(FIND VORN_CAMADAS ${CMAKE_MATCH_1} outro)
      if(outro GREATER nivel)
        string(STRIP "${linha}" linha)
        list(APPEND erros "${ficheiro}: ${linha} (${camada} is below ${CMAKE_MATCH_1})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(erros)
  foreach(erro ${erros})
    message(NOTICE "${erro}")
  endforeach()
  list(LENGTH erros n)
  message(FATAL_ERROR "${n} include(s) or folder(s) against the layers of cmake/Camadas.cmake")
endif()
