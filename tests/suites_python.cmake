# Cada classe de uma suíte Python (unittest) é um teste do CTest próprio,
# <suite>.<classe>, que roda a suíte só com ela: uma falha nomeia o seu caso,
# e o CTest as roda em paralelo. As classes são descobertas na configuração
# (classes_de_teste.py); uma mudança no arquivo da suíte configura de novo.
#
# adicionar_suite_python(<suite> <arquivo.py>
#   [ARGUMENTOS <argumentos da suíte>...]
#   [ROTULOS <rótulos>...]
#   [POR_TESTE <classes>...]           um teste do CTest por teste da classe
#   [TRAVAS <classe>=<recurso>...]     nunca ao mesmo tempo que outro com o recurso
#   [LONGOS <classes>...]              as mais demoradas, que o CTest começa primeiro
#   [IMPLEMENTACOES <implementações>...])
#
# Com IMPLEMENTACOES, a suíte roda também uma vez com cada implementação dos
# laços em blocos forçada pela variável de ambiente UTF8_PARA_ANSI_IMPLEMENTACAO
# (testes <suite>@<implementação>.<classe>, rótulo `implementacoes`), pelo
# mesmo programa; sem a variável, ele usa a melhor que o processador tem.
set(IMPLEMENTACOES_TESTADAS "" CACHE STRING
    "Implementações dos laços em blocos com que as suítes de ponta a ponta rodam também")

function(adicionar_suite_python suite arquivo)
  cmake_parse_arguments(PARSE_ARGV 2 opcao "" "" "ARGUMENTOS;ROTULOS;POR_TESTE;TRAVAS;LONGOS;IMPLEMENTACOES")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arquivo})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/classes_de_teste.py ${arquivo}
            --por-teste ${opcao_POR_TESTE}
    OUTPUT_VARIABLE classes
    RESULT_VARIABLE estado)
  if(NOT estado EQUAL 0)
    message(FATAL_ERROR "não foi possível listar as classes de teste de ${arquivo}")
  endif()
  string(STRIP "${classes}" classes)
  string(REPLACE "\n" ";" classes "${classes}")

  foreach(implementacao "" ${opcao_IMPLEMENTACOES})
    set(prefixo ${suite})
    set(rotulos ${suite} ${opcao_ROTULOS})
    if(implementacao)
      set(prefixo ${suite}@${implementacao})
      list(APPEND rotulos implementacoes)
    endif()
    list(REMOVE_DUPLICATES rotulos)
    foreach(classe ${classes})
      set(teste ${prefixo}.${classe})
      add_test(NAME ${teste} COMMAND ${Python3_EXECUTABLE} ${arquivo} ${opcao_ARGUMENTOS} ${classe})
      set_tests_properties(${teste} PROPERTIES LABELS "${rotulos}")
      if(implementacao)
        set_tests_properties(${teste} PROPERTIES
          ENVIRONMENT UTF8_PARA_ANSI_IMPLEMENTACAO=${implementacao})
      endif()
      if(classe IN_LIST opcao_LONGOS)
        set_tests_properties(${teste} PROPERTIES COST 1000)
      endif()
      foreach(trava ${opcao_TRAVAS})
        string(REPLACE "=" ";" trava "${trava}")
        list(GET trava 0 classe_da_trava)
        list(GET trava 1 recurso)
        string(REGEX REPLACE "\\..*" "" classe_sem_teste "${classe}")
        if(classe_sem_teste STREQUAL classe_da_trava)
          set_property(TEST ${teste} APPEND PROPERTY RESOURCE_LOCK ${recurso})
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
