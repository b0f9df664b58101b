#include "saidas/grupo.hpp"

#include <algorithm>
#include <utility>

#include "mensagens/recusa.hpp"
#include "saidas/console.hpp"
#include "sistema/arquivos.hpp"
#include "sistema/interrupcao.hpp"

namespace saidas {

namespace {

// Os arquivos que a execução abre fora dos temporários que esperam o nome: a
// entrada, as pastas, a sonda, o temporário em escrita, a pasta que o
// descarregamento abre e os três descritores padrão, com folga.
constexpr std::uint64_t outros_abertos = 64;

std::size_t temporarios_por_grupo() {
  const std::uint64_t limite =
      sistema::ampliar_arquivos_abertos(tamanhos::grupo_saidas + outros_abertos);
  // Com um limite baixo demais, um temporário por vez: cada saída é
  // descarregada sozinha.
  if (limite <= outros_abertos + 1) return 1;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(tamanhos::grupo_saidas, limite - outros_abertos));
}

}  // namespace

grupo::grupo(pasta& destino) : destino_(destino), maximo_temporarios_(temporarios_por_grupo()) {}

void grupo::acrescentar(std::unique_ptr<temporario> t, std::string linha) {
  bytes_ += t->tamanho();
  // A primeira saída da execução também vai sozinha: antes de qualquer outra
  // conversão, a regra da pasta já conferiu que a saída não é a entrada, e a
  // primeira linha aparece logo.
  const bool sozinho = !t->anonimo() || primeira_;
  primeira_ = false;
  pendentes_.push_back({std::move(t), std::move(linha)});
  if (sozinho) {
    concluir();
  } else if (pendentes_.size() >= maximo_temporarios_ || bytes_ >= maximo_bytes) {
    avancar();
  }
}

void grupo::avancar() {
  std::vector<pendente> anterior = std::exchange(descarregando_, {});
  std::future<std::error_code> descarga = std::move(descarga_);
  descarregando_ = std::exchange(pendentes_, {});
  bytes_ = 0;
  // O descarregamento do grupo que acaba de fechar corre ao lado da
  // conversão do seguinte: um só para o grupo inteiro, onde o sistema o tem,
  // um registro no diário para todos, que leva também os nomes do grupo
  // anterior.
  if (descarregando_.size() > 1) {
    const sistema::interrupcao::sinais_bloqueados so_na_principal;
    descarga_ = std::async(std::launch::async, [pasta = destino_.caminho()] {
      return sistema::descarregar_sistema_de_arquivos(pasta);
    });
  }
  nomear(anterior, descarga);
}

void grupo::nomear(std::vector<pendente>& grupo, std::future<std::error_code>& descarga) {
  if (grupo.empty()) return;
  // Sozinho, ou se o sistema recusou o descarregamento de uma vez (sem dizer
  // de que arquivo é a recusa), cada temporário é descarregado por si, e a
  // recusa é da sua saída.
  const bool descarregado = descarga.valid() && !descarga.get();
  // Uma falha no meio para a execução nesta saída: as que vêm depois, já
  // convertidas, são descartadas e nunca nomeadas.
  parado_ = true;
  for (pendente& p : grupo) {
    if (!descarregado) p.t->descarregar();
    // A linha entra no lote no mesmo passo em que a saída recebe o nome: uma
    // interrupção acha as duas, ou nenhuma.
    console::linha_saida linha(p.linha);
    destino_.manter(*p.t, [&linha] { linha.confirmar(); });
    p.t.reset();
    linha.escrever();
  }
  parado_ = false;
}

void grupo::concluir() {
  if (parado_) return;
  avancar();
  avancar();
}

void grupo::terminar() {
  concluir();
  if (const auto ec = sistema::descarregar_pasta(destino_.caminho())) {
    recusar(destino_.caminho(), operacao::gravar_arquivo, ec);
  }
}

}  // namespace saidas
