#include "saidas/grupo.hpp"

#include <utility>

#include "mensagens/recusa.hpp"
#include "saidas/console.hpp"

namespace saidas {

void grupo::acrescentar(std::unique_ptr<temporario> t, std::string linha) {
  t->iniciar_descarga();
  bytes_ += t->tamanho();
  // A primeira saída da execução também vai sozinha: antes de qualquer outra
  // conversão, a regra da pasta já conferiu que a saída não é a entrada, e a
  // primeira linha aparece logo.
  const bool sozinho = !t->anonimo() || primeira_;
  primeira_ = false;
  pendentes_.push_back({std::move(t), std::move(linha)});
  if (sozinho || pendentes_.size() >= maximo_temporarios || bytes_ >= maximo_bytes) concluir();
}

void grupo::concluir() {
  if (pendentes_.empty()) return;
  // Fora do grupo antes do primeiro nome: uma falha no meio descarta, com
  // este vetor, as que ainda não foram nomeadas.
  std::vector<pendente> agora = std::exchange(pendentes_, {});
  bytes_ = 0;
  for (pendente& p : agora) {
    p.t->descarregar();
    destino_.manter(*p.t);
    p.t.reset();
    console::escrever_linha_saida(p.linha);
  }
  if (const auto ec = sistema::descarregar_pasta(destino_.caminho())) {
    recusar(destino_.caminho(), operacao::gravar_arquivo, ec);
  }
}

}  // namespace saidas
