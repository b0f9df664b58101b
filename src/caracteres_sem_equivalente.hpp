// Os caracteres sem equivalente de um arquivo que não se converte, todos de
// uma vez: depois do primeiro, o resto do texto é examinado pedaço a pedaço,
// e cada caractere distinto é contado, com o lugar e o texto em volta da sua
// primeira ocorrência, para que um diagnóstico só diga tudo o que há a
// trocar. A memória não cresce com o arquivo: os distintos guardados em
// detalhe são poucos, e os outros só contados.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arquivo_texto.hpp"
#include "mensagens/falha.hpp"
#include "texto/codificador.hpp"
#include "texto/pagina_codigo.hpp"

class coleta_sem_equivalente {
 public:
  // Quantos caracteres distintos o diagnóstico mostra, um por linha.
  static constexpr std::size_t limite = 20;

  explicit coleta_sem_equivalente(const pagina_codigo::codificador& codificador);

  // O último pedaço de `texto`, já decodificado e conferido (`decodificado`,
  // só LF nos fins de linha), com o seu primeiro caractere sem equivalente,
  // se tem: conta esse e os que vêm depois dele no pedaço. Cada pedaço
  // depois do primeiro caractere sem equivalente passa por aqui, na ordem.
  void examinar(const leitor_utf8& texto, std::string_view decodificado,
                const std::optional<pagina_codigo::sem_equivalente>& primeiro);

  // A falha do arquivo inteiro, com a linha e a coluna de cada caractere e
  // as trocas que a página tem. Só depois de lido o arquivo até o fim.
  erro_sem_equivalente falha(leitor_utf8& texto, const std::filesystem::path& entrada) const;

 private:
  struct achado {
    char32_t ponto_codigo;
    std::uint64_t ocorrencias;
    leitor_utf8::ponto onde;
    std::string em_volta;
    // O caractere logo antes da primeira ocorrência, para uma marca
    // combinante; se ela abre o primeiro pedaço examinado, só relido do
    // arquivo no fim.
    char32_t antes;
    bool antes_no_arquivo;
  };

  void registrar(const leitor_utf8& texto, std::string_view decodificado, std::size_t onde,
                 char32_t ponto_codigo);

  const pagina_codigo::codificador& codificador_;
  std::vector<achado> achados_;
  std::vector<bool> vistos_;  // um por ponto de código
  std::uint64_t outros_distintos_ = 0;
  std::uint64_t outras_ocorrencias_ = 0;
  bool primeiro_pedaco_ = true;
  char32_t ultimo_ = 0;  // o último caractere do pedaço anterior
};
