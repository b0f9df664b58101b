/*
 * Turns a failure value into the Portuguese text that tells the user what went wrong. The public
 * descrever visits the failure's detail with redator, which has one overload for each kind of
 * failure and builds the sentence out of the small helpers above it. When the caller passes the
 * path of an old output, a second visitor, deixa_a_saida_antiga, decides whether a warning about
 * it is inserted. Paths go through nomes::mostrar before they enter the text. Nothing here prints
 * or keeps state: each function returns a string, and the caller decides where it goes.
 */
#include "mensagens/diagnostico.hpp"

#include <algorithm>
#include <cstdio>

#include "mensagens/dicas.hpp"
#include "mensagens/motivos.hpp"
#include "mensagens/nomes.hpp"
#include "mensagens/nomes_invisiveis.hpp"
#include "texto/decomposicao.hpp"

namespace diagnostico {

namespace {

constexpr const char* prefixo = "utf8_para_ansi: ";

// digitos is a minimum width, so larger values are not cut: hex(0xA, 2) gives "0A" and
// hex(0x1F600, 4) gives "1F600". The 16 bytes of b hold the eight digits of a 32-bit value; a
// width above 15 would be truncated by snprintf.
std::string hex(unsigned valor, int digitos) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digitos, valor);
  return b;
}

std::string bytes_hex(const std::string& bytes) {
  std::string r;
  for (const char c : bytes) {
    // The space goes in before each byte but the first, so the text has none at either end; an
    // empty input gives an empty string.
    if (!r.empty()) r += ' ';
    // Where char is signed, a byte such as C3 is negative; without the cast it would widen to
    // FFFFFFC3 instead of printing as C3.
    r += hex(static_cast<unsigned char>(c), 2);
  }
  return r;
}

// Linha e coluna contam a partir de 1; a coluna, em caracteres.
std::string onde(const utf8::posicao& p) {
  return "linha " + std::to_string(p.linha) + ", coluna " + std::to_string(p.coluna);
}

// "U+2192 (→)"; uma marca combinante sobre um círculo pontilhado, para que
// não se desenhe sobre o parêntese: "U+0301 (◌́)"; um caractere invisível,
// só pelo código: "U+E000".
std::string caractere(char32_t ponto_codigo) {
  // Four digits at least, the usual way to write a code point: U+00E9, but U+1F600.
  std::string r = "U+" + hex(static_cast<unsigned>(ponto_codigo), 4);
  if (nomes::visivel(ponto_codigo)) {
    r += " (";
    if (decomposicao::marca_combinante(ponto_codigo)) r += "\u25CC";
    nomes::acrescentar(r, ponto_codigo);
    r += ")";
  }
  return r;
}

// Um caractere entre aspas, como a página o tem: "é".
std::string entre_aspas(std::string_view texto) {
  std::string r(1, '"');
  r += nomes::mostrar_bytes(texto);
  r += '"';
  return r;
}
// Encodes the code point in UTF-8 and hands it to the overload above. r is a std::string, which
// converts to string_view and not to char32_t, so this call does not recurse.
std::string entre_aspas(char32_t ponto_codigo) {
  std::string r;
  utf8::acrescentar(r, ponto_codigo);
  return entre_aspas(r);
}

// Only 1 takes the singular: 0 gives "0 vezes".
std::string vezes(std::uint64_t n, const char* uma, const char* varias) {
  return std::to_string(n) + " " + (n == 1 ? uma : varias);
}

// Uma linha, recuada, para cada caractere distinto sem equivalente: o que
// ele é, quantas vezes aparece, onde está o primeiro e o texto em volta (para
// a busca do editor), e o que a página tem no lugar dele.
std::string linha_do_caractere(const caractere_sem_equivalente& c) {
  // The line break comes first, not last, so the items can be appended straight after the main
  // sentence, and descrever can find where that sentence ends by looking for the first line break.
  std::string r = "\n  " + caractere(c.ponto_codigo);
  if (const std::string_view nome = nomes::nome_invisivel(c.ponto_codigo); !nome.empty()) {
    r += ", " + std::string(nome);
  }
  // One occurrence reads "1 vez, na linha 2, coluna 5"; three read "3 vezes, a primeira na linha
  // 2, coluna 5".
  r += ": " + vezes(c.ocorrencias, "vez", "vezes") +
       (c.ocorrencias == 1 ? ", na " : ", a primeira na ") + onde(c.primeira);
  if (!c.em_volta.empty()) r += ", em " + entre_aspas(c.em_volta);
  // Composition wins over replacement, so at most one piece of advice is given. For an "e"
  // followed by U+0301, composta is "é": recomposing the text keeps the accent, which a
  // replacement might not.
  if (c.composta != 0) {
    r += "; o texto está decomposto: " + entre_aspas(c.letra) + " seguido de " +
         caractere(c.ponto_codigo) + " é " + entre_aspas(c.composta) +
         ", que a página tem: salve o texto com os acentos compostos (forma NFC)";
  } else if (!c.troca.empty()) {
    r += "; troca possível: " + entre_aspas(c.troca);
  }
  return r;
}

// caminho is already in its displayable form. The step that writes to standard output leaves it
// out of the sentence.
std::string o_que_falhou(operacao passo, const std::string& caminho) {
  switch (passo) {
    case operacao::preparar_pasta:
      return "não foi possível preparar a pasta " + caminho;
    case operacao::listar_pasta:
      return "não foi possível listar a pasta " + caminho;
    case operacao::examinar_entrada:
      return "não foi possível examinar " + caminho;
    case operacao::ler_arquivo:
      return "não foi possível ler " + caminho;
    case operacao::gravar_arquivo:
      return "não foi possível gravar " + caminho;
    case operacao::escrever_saida_padrao:
      return "não foi possível escrever na saída padrão";
  }
  // The switch has no default, so a compiler can warn about an enumerator left out; this line
  // covers a value outside the enum.
  return "falha em " + caminho;
}

std::string motivo(const erro_sistema& e) {
  // Onde deveria estar a pasta há algo que o exame não viu (um link sem
  // destino), e o sistema só diz "já existe".
  if (e.passo == operacao::preparar_pasta && e.codigo == std::errc::file_exists) {
    return "já existe algo com esse nome que não é uma pasta (um link sem destino, por exemplo)";
  }
  return motivos::descrever(e.codigo);
}

std::string descrever_utf8(const erro_utf8& e) {
  const std::string b = bytes_hex(e.bytes);
  switch (e.tipo) {
    case utf8::tipo_erro::byte_inicial_invalido:
      return "o byte " + b + " não pode iniciar uma sequência";
    case utf8::tipo_erro::sequencia_cortada:
      return "a sequência " + b + " foi cortada antes de completa";
    case utf8::tipo_erro::forma_sobrelonga:
      return "a sequência " + b + " é uma forma sobrelonga";
    case utf8::tipo_erro::substituto:
      return "a sequência " + b + " codifica um substituto (U+D800 a U+DFFF)";
    case utf8::tipo_erro::acima_de_10ffff:
      return "a sequência " + b + " codifica um valor acima de U+10FFFF";
  }
  return "a sequência " + b + " é inválida";
}

// O que fazer com um arquivo numa codificação errada.
constexpr const char* salvar_em_utf8 =
    "abra-o num editor de texto e salve-o de novo com a codificação UTF-8";
// Kept apart from salvar_em_utf8 because here the encoding is already right and only the mark at
// the start has to go.
constexpr const char* salvar_sem_bom =
    "abra o arquivo num editor de texto e salve-o de novo com a codificação UTF-8 sem BOM "
    "(\"UTF-8\", não \"UTF-8 com BOM\")";

// Returns a clause with no separator in front; the caller adds the "; ". The cases with a mark
// state the encoding as a fact, while the others say "parece", since they are deduced from the
// content.
std::string dica_utf8(const dicas::dica& d) {
  using dicas::codificacao;
  switch (d.qual) {
    case codificacao::utf16_le_com_bom:
      return "o arquivo está em UTF-16 LE (começa com a marca FF FE), não em UTF-8: " +
             std::string(salvar_em_utf8);
    case codificacao::utf16_be_com_bom:
      return "o arquivo está em UTF-16 BE (começa com a marca FE FF), não em UTF-8: " +
             std::string(salvar_em_utf8);
    case codificacao::utf16_le:
      return "o arquivo parece estar em UTF-16 LE sem marca (no começo, um byte 00 depois de "
             "cada letra), não em UTF-8: " +
             std::string(salvar_em_utf8);
    case codificacao::utf16_be:
      return "o arquivo parece estar em UTF-16 BE sem marca (no começo, um byte 00 antes de "
             "cada letra), não em UTF-8: " +
             std::string(salvar_em_utf8);
    case codificacao::pagina_ansi:
      return "o arquivo parece já estar na página de código " + std::to_string(d.pagina) +
             ", em que " + bytes_hex(d.bytes) + " é \"" + d.letras +
             "\": se está, ele não precisa desta conversão; senão, " + salvar_em_utf8;
    // The only case that does not suggest saving again: that would not bring back the missing end,
    // so the advice is to copy the file once more.
    case codificacao::cortado_no_fim:
      return "o arquivo parece cortado: ele acaba no meio de um caractere (uma cópia ou um "
             "download que não terminou?); copie-o de novo do original";
  }
  return {};
}

// Cada tipo de falha em palavras. `caminho` é o caminho da falha já na forma
// segura.
struct redator {
  const std::string& caminho;
  // The raw path, needed to compare file names and to get the parent folder, which the displayable
  // text is not meant for. Both members are references, so a redator must not outlive the failure
  // or the string it was built from.
  const std::filesystem::path& falha_caminho;

  std::string operator()(const erro_sistema& e) const {
    std::string r = o_que_falhou(e.passo, caminho) + ": " + motivo(e);
    // From here on the text tells what became of the partly written file, which matters only when
    // writing had already begun.
    if (!e.escrita_interrompida) return r;
    // With a temporary file, the partial content never had the output's name, so the message can
    // say that the output stayed as it was. Without one, the last return makes no such statement.
    if (!e.temporario.empty()) {
      const std::string temporario = nomes::mostrar(e.temporario);
      r += e.incompleto_removido
               ? "; o arquivo temporário " + temporario + ", incompleto, foi removido"
               : "; não foi possível remover o arquivo temporário " + temporario +
                     ", incompleto (apague-o)";
      return r + ", e " + caminho + " ficou como estava";
    }
    return r + (e.incompleto_removido ? "; o arquivo incompleto foi removido"
                                      : "; não foi possível remover o arquivo incompleto");
  }

  std::string operator()(const erro_utf8& e) const {
    std::string r = "não foi possível ler " + caminho +
                    ": não é UTF-8 válido: " + descrever_utf8(e) + " (" + onde(e.onde) + ")";
    // The hint is optional: when the bytes suggest no known cause, the sentence ends at the
    // position.
    if (const auto d = dicas::para_utf8_invalido(e)) r += "; " + dica_utf8(*d);
    return r;
  }

  // The path of this failure is the output, so the sentence opens with e.entrada, the file that
  // has the character, and caminho appears only in the part saying that nothing was written.
  std::string operator()(const erro_sem_equivalente& e) const {
    const std::string entrada = nomes::mostrar(e.entrada);
    const std::string na_pagina = "na página de código " + std::to_string(e.pagina);
    const std::string nada = "; nada foi gravado em " + caminho;
    // U+FEFF counts as a byte order mark only as the very first character; anywhere else it is
    // reported like the other characters.
    if (e.ponto_codigo == 0xFEFF && e.onde.linha == 1 && e.onde.coluna == 1) {
      return "não foi possível converter " + entrada +
             ": o texto começa com uma marca de ordem de bytes (BOM, U+FEFF), que não tem "
             "equivalente " +
             na_pagina + nada + "; " + salvar_sem_bom + lista(e);
    }
    return "não foi possível converter " + entrada + ": o caractere " + caractere(e.ponto_codigo) +
           " (" + onde(e.onde) + ") não tem equivalente " + na_pagina + nada + lista(e);
  }

  // Todos os caracteres sem equivalente do texto, um por linha.
  static std::string lista(const erro_sem_equivalente& e) {
    std::string r;
    for (const caractere_sem_equivalente& c : e.caracteres) r += linha_do_caractere(c);
    // Sums up the characters that got no line of their own: 1 and 3 give "e mais 1 caractere
    // diferente, 3 ocorrências".
    if (e.outros_distintos > 0) {
      r += "\n  e mais " +
           vezes(e.outros_distintos, "caractere diferente", "caracteres diferentes") + ", " +
           vezes(e.outras_ocorrencias, "ocorrência", "ocorrências");
    }
    return r;
  }

  std::string operator()(const erro_mesmo_arquivo& e) const {
    const std::string nada = "; nada foi gravado e a entrada não foi alterada";
    const std::string mesmo_arquivo = " (os dois caminhos levam ao mesmo arquivo por um link)";
    // A saída tem o nome da entrada em conversão: uma entrada de mesmo nome
    // é ela. Não se sabe qual dos dois caminhos é o link, e não importa.
    const std::string entrada = nomes::mostrar(e.entrada);
    // Must come before the file name test: through another route to the same folder the names also
    // match, and the message would then blame a link.
    if (e.pasta_por_outro_caminho) {
      return "não foi possível gravar " + caminho + ": é o próprio arquivo de entrada " + entrada +
             " (a pasta de saída " + nomes::mostrar(falha_caminho.parent_path()) +
             " é a própria pasta de entrada " + nomes::mostrar(e.entrada.parent_path()) +
             ", alcançada por outro caminho, como outra montagem do mesmo compartilhamento ou "
             "uma unidade mapeada)" +
             nada;
    }
    if (e.entrada.filename() == falha_caminho.filename()) {
      return "não foi possível gravar " + caminho + ": é o próprio arquivo de entrada " + entrada +
             mesmo_arquivo + nada;
    }
    // Reached when the names differ: the output saida/a.txt is the file that another entry, say
    // entrada/b.txt, leads to.
    return "não foi possível gravar " + caminho + ": a entrada " + entrada +
           " lê esse mesmo arquivo, por um link" + nada;
  }

  std::string operator()(const erro_mudou_na_leitura& e) const {
    using enum erro_mudou_na_leitura::mudanca;
    switch (e.o_que) {
      // leitura::mudou picks this value when a second examination still gives the opening size. A
      // file that reports 0 bytes but yields one is an example: 1 is more than 0, yet the size is
      // still 0, so nothing grew.
      case tamanho_informado_falso:
        return "não foi possível ler " + caminho +
               ": o conteúdo não tem o tamanho que o sistema informa para o arquivo (um arquivo "
               "especial do sistema, como os de /proc, não um arquivo de texto comum)";
      // Same size but other dates: the file was touched or rewritten in place during the reading.
      case datas:
        return "não foi possível ler " + caminho +
               ": o arquivo mudou enquanto era lido (outro programa ainda escreve nele?)";
      case tamanho:
        break;
    }
    return "não foi possível ler " + caminho +
           ": o arquivo mudou de tamanho enquanto era lido (outro programa ainda escreve nele?)";
  }

  std::string operator()(const erro_saidas_iguais& e) const {
    return "não foi possível gravar " + caminho +
           ": a pasta de saída não distingue maiúsculas de minúsculas, e " +
           nomes::mostrar(e.outra_entrada) +
           " já foi convertido nesse mesmo caminho nesta execução; nada foi gravado";
  }

  std::string operator()(const erro_nome_invalido&) const {
    return "não foi possível ler " + caminho +
           ": o nome da entrada não é válido como nome de um arquivo (tem um separador de "
           "caminho, como \\, / ou :, ou é . ou ..); nada foi lido nem gravado";
  }

  std::string operator()(const erro_outro_nome& e) const {
    // The preposition belongs to each alternative, since "leva" is followed by "a um arquivo" or
    // "ao arquivo". An empty outro means that the other name is not known.
    const std::string outro = e.outro.empty() ? std::string("a um arquivo de outro nome")
                                              : "ao arquivo " + nomes::mostrar(e.outro);
    return "não foi possível gravar " + caminho + ": esse caminho leva " + outro +
           " (é um nome curto, 8.3, desse arquivo); nada foi gravado, e ele ficou como estava";
  }

  std::string operator()(const erro_somente_leitura&) const {
    return "não foi possível gravar " + caminho +
           ": o arquivo que já está lá é somente leitura e não é substituído (" +
           std::string(motivos::liberar_somente_leitura()) +
           "); nada foi gravado, e ele ficou como estava: não é a conversão desta execução";
  }

  std::string operator()(const erro_sem_memoria&) const {
    return "não foi possível converter " + caminho + ": memória insuficiente";
  }

  std::string operator()(const erro_inesperado& e) const {
    return "não foi possível converter " + caminho + ": falha inesperada (" +
           nomes::mostrar_bytes(e.o_que) + ")";
  }
};

// Se a falha deixa como estava o que havia no caminho da saída, sem dizer o
// que é: as que nomeiam o arquivo que está lá (uma entrada, uma saída desta
// execução, um arquivo de outro nome, um somente leitura) já o dizem.
struct deixa_a_saida_antiga {
  bool operator()(const erro_sistema& e) const {
    // The remaining steps prepare or list a folder or write to standard output, so their path is
    // not that of a file being converted.
    return e.passo == operacao::examinar_entrada || e.passo == operacao::ler_arquivo ||
           e.passo == operacao::gravar_arquivo;
  }
  bool operator()(const erro_utf8&) const { return true; }
  bool operator()(const erro_sem_equivalente&) const { return true; }
  bool operator()(const erro_mudou_na_leitura&) const { return true; }
  bool operator()(const erro_sem_memoria&) const { return true; }
  bool operator()(const erro_inesperado&) const { return true; }
  // Catches the kinds without an overload of their own; an exact non-template overload is
  // preferred to it. A new kind of failure therefore compiles here and gets no warning, whereas
  // redator has no such catch-all and must be given an overload.
  bool operator()(const auto&) const { return false; }
};

}  // namespace

std::string descrever(const falha& f, const std::optional<temporario_restante>& restante,
                      const std::optional<std::filesystem::path>& saida_antiga) {
  const std::string caminho = nomes::mostrar(f.caminho());
  std::string r = prefixo + std::visit(redator{caminho, f.caminho()}, f.detalhe());
  // Without a list of characters, find returns npos and min turns it into r.size(), so the warning
  // lands at the end; insert would throw std::out_of_range for npos itself.
  if (saida_antiga && std::visit(deixa_a_saida_antiga{}, f.detalhe())) {
    // No fim da primeira linha, a que diz o que aconteceu à saída.
    r.insert(std::min(r.find('\n'), r.size()),
             "; atenção: " + nomes::mostrar(*saida_antiga) +
                 " ainda é uma saída antiga, de uma conversão anterior, e não a desta execução");
  }
  // Independent of the kind of failure: a temporary file left behind is reported with its own
  // reason, whatever stopped the conversion.
  if (restante) {
    r += "; o arquivo temporário " + nomes::mostrar(restante->nome) +
         " não pôde ser removido: " + motivos::descrever(restante->motivo);
  }
  return r;
}

// For a lack of memory not tied to one file: it names no path and says that the whole conversion
// stopped, unlike the erro_sem_memoria case.
std::string descrever_sem_memoria() {
  return std::string(prefixo) + "memória insuficiente; a conversão parou";
}

// The text comes from outside the program's own messages, so it goes through nomes::mostrar_bytes
// like the other raw bytes.
std::string descrever_inesperada(const char* o_que) {
  return std::string(prefixo) + "falha inesperada (" + nomes::mostrar_bytes(o_que) +
         "); a conversão parou";
}

}  // namespace diagnostico
