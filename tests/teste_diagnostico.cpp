// As mensagens, linha a linha: uma linha da tabela por tipo de falha e por
// dica, com a mensagem inteira, para que uma mudança de texto mostre
// exatamente qual linha atualizar. Os caminhos são os do Linux e a página de
// código, a 1252.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "arquivo_texto.hpp"
#include "entradas/pastas.hpp"
#include "mensagens/diagnostico.hpp"
#include "mensagens/dicas.hpp"
#include "mensagens/falha.hpp"
#include "mensagens/nomes.hpp"
#include "mensagens/nomes_invisiveis.hpp"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Expected messages in this file begin with this prefix. The first table joins it to each text by
// hand, and the file-based test adds it in one place, at the comparison. A change to the program
// name in the messages therefore needs an edit only here.
const std::string p = "utf8_para_ansi: ";

// Codes of the generic category, the one that `std::errc` values belong to. The table mixes these
// with codes from `sis`: permission_denied made here and EACCES made there must both read
// "permissão negada", so the wording can't depend on the category. `std::errc` has no name for an
// exhausted quota, so that case casts the number itself with `std::errc{EDQUOT}`.
std::error_code gen(std::errc e) { return std::make_error_code(e); }
// Wraps a raw errno number in the system category, the form in which an operating system call
// reports its refusal. The number is kept as given, which is how EDOM can come out as "código 33
// do sistema" in the case that has no wording of its own.
std::error_code sis(int valor) { return {valor, std::system_category()}; }

// ---------------------------------------------------------------------------
// Falhas montadas à mão: o que cada tipo e cada motivo dizem.

struct caso_redacao {
  // Becomes the last part of the test name, so it may hold only ASCII letters, digits and
  // underscores and must differ from the other names in the table. GoogleTest refuses to run the
  // suite otherwise.
  const char* nome;
  // The path and the reason together choose the wording. The same path can be named as read,
  // written or converted, depending on the type of the reason held here.
  falha f;
  // The full text, prefix included, compared character by character. Multi-line messages keep
  // their "\n" and the two-space indent, and end without a final line break.
  std::string esperado;
  // O temporário que a falha deixou para trás, por não poder removê-lo.
  std::optional<temporario_restante> restante = {};
  // O arquivo de antes desta execução que ficou no caminho da saída.
  std::optional<fs::path> saida_antiga = {};
};

// GoogleTest uses this to print the parameter of a failing case. Without it the report would show
// a dump of the bytes of the struct, which tells nothing about the row to look at.
std::ostream& operator<<(std::ostream& os, const caso_redacao& c) { return os << c.nome; }

// Builds a UTF-8 failure that must get no hint. The position {2, 3} is what the expected texts
// show as "linha 2, coluna 3", and the surrounding text is plain ASCII. The byte sequences passed
// in each hold at least one byte that is not a letter in windows-1252: in E2 82, E2 is "â" but 82
// is a low quotation mark. A sequence made of letters alone could bring in the hint about the ANSI
// page and change the message.
erro_utf8 utf8_invalido(utf8::tipo_erro tipo, std::string bytes) {
  // `bytes` is used twice in this list, so both uses copy it. Moving it in the first place would
  // leave the second with an unspecified value, because a braced list is evaluated from left to
  // right.
  return {tipo, bytes, {2, 3}, "texto comum\n", bytes, 1252};
}

// Builds the table on each call. A row gives name, failure and expected text, and may stop there,
// since the two optional fields default to empty. A row that needs an old output but no leftover
// temporary file has to write `{}` in the fourth place, or the path would be taken for the
// temporary file.
std::vector<caso_redacao> casos_redacao() {
  using o = operacao;
  using t = utf8::tipo_erro;
  // Shared start for failures whose path is saida/a.txt and whose action is writing. Rows about
  // another output, such as saida/A.txt or the short name RELA~3I4.TXT, spell out their own start.
  const std::string gravar = p + "não foi possível gravar saida/a.txt: ";
  // The warning added when an older output remains in the way. It starts with "; " so that it can
  // follow any finished message. It names saida/a.txt, so the row whose file name holds an ESC
  // character writes the warning out in full, with <U+001B> in the name.
  const std::string antiga =
      "; atenção: saida/a.txt ainda é uma saída antiga, de uma conversão anterior, e não a desta "
      "execução";
  // The vector copies its rows out of an initializer list, so `falha` has to be copyable. Counts
  // decide the grammar: a character seen 3 times gives "3 vezes, a primeira na linha 2, coluna 5",
  // one seen once gives "1 vez, na linha 3, coluna 2". The trailing 4 and 9 of a truncated list
  // give "e mais 4 caracteres diferentes, 9 ocorrências". The English text for EDOM is the one
  // from the Linux C library, not a wording of this program.
  return {
      // Recusas do sistema, pelo passo em que aconteceram.
      {"pasta_que_e_arquivo",
       falha("entrada", erro_sistema{o::preparar_pasta, gen(std::errc::not_a_directory)}),
       p + "não foi possível preparar a pasta entrada: não é uma pasta"},
      {"pasta_que_e_link_sem_destino",
       falha("entrada", erro_sistema{o::preparar_pasta, gen(std::errc::file_exists)}),
       p + "não foi possível preparar a pasta entrada: já existe algo com esse nome que não é uma "
           "pasta (um link sem destino, por exemplo)"},
      {"ciclo_de_links", falha("saida", erro_sistema{o::preparar_pasta, sis(ELOOP)}),
       p + "não foi possível preparar a pasta saida: links demais em sequência (um ciclo de "
           "links?)"},
      {"listar_sem_permissao",
       falha("entrada", erro_sistema{o::listar_pasta, gen(std::errc::permission_denied)}),
       p + "não foi possível listar a pasta entrada: permissão negada"},
      {"examinar_sem_permissao",
       falha("entrada/a.txt", erro_sistema{o::examinar_entrada, sis(EACCES)}),
       p + "não foi possível examinar entrada/a.txt: permissão negada"},
      {"ler_com_erro_de_es", falha("entrada/a.txt", erro_sistema{o::ler_arquivo, sis(EIO)}),
       p + "não foi possível ler entrada/a.txt: erro de entrada/saída (o dispositivo falhou)"},
      {"arquivo_grande_demais", falha("saida/a.txt", erro_sistema{o::gravar_arquivo, sis(EFBIG)}),
       gravar + "o arquivo passaria do tamanho máximo permitido"},
      {"nome_longo_demais",
       falha("saida/a.txt", erro_sistema{o::gravar_arquivo, gen(std::errc::filename_too_long)}),
       gravar + "o nome ou o caminho é longo demais"},
      {"fifo_sem_leitor", falha("saida/a.txt", erro_sistema{o::gravar_arquivo, sis(ENXIO)}),
       gravar + "não há dispositivo nem leitor nesse caminho (um FIFO sem leitor, por exemplo)"},
      {"cota_esgotada",
       falha("saida/a.txt", erro_sistema{o::gravar_arquivo, gen(std::errc{EDQUOT})}),
       gravar + "a cota de disco do usuário se esgotou"},
      {"saida_padrao_fechada", falha({}, erro_sistema{o::escrever_saida_padrao, sis(EBADF)}),
       p + "não foi possível escrever na saída padrão: ela não está aberta"},
      {"saida_padrao_sem_leitor", falha({}, erro_sistema{o::escrever_saida_padrao, sis(EPIPE)}),
       p + "não foi possível escrever na saída padrão: quem a lia já a fechou"},
      {"fora_da_tabela_com_o_numero",
       falha("saida/a.txt", erro_sistema{o::gravar_arquivo, sis(EDOM)}),
       gravar + "Numerical argument out of domain (código 33 do sistema)"},
      // O que uma escrita interrompida deixou.
      {"incompleto_removido",
       falha("saida/a.txt", erro_sistema{o::gravar_arquivo, sis(ENOSPC), true, true}),
       gravar + "não há espaço livre no dispositivo; o arquivo incompleto foi removido"},
      {"incompleto_que_ficou",
       falha("saida/a.txt", erro_sistema{o::gravar_arquivo, sis(EIO), true, false}),
       gravar + "erro de entrada/saída (o dispositivo falhou); não foi possível remover o arquivo "
                "incompleto"},
      {"temporario_removido",
       falha("saida/a.txt",
             erro_sistema{o::gravar_arquivo, sis(ENOSPC), true, true, "saida/.a.txt.tmp"}),
       gravar + "não há espaço livre no dispositivo; o arquivo temporário saida/.a.txt.tmp, "
                "incompleto, foi removido, e saida/a.txt ficou como estava"},
      {"temporario_que_ficou",
       falha("saida/a.txt",
             erro_sistema{o::gravar_arquivo, sis(EIO), true, false, "saida/.a.txt.tmp"}),
       gravar + "erro de entrada/saída (o dispositivo falhou); não foi possível remover o arquivo "
                "temporário saida/.a.txt.tmp, incompleto (apague-o), e saida/a.txt ficou como "
                "estava"},
      // O temporário que ficou depois de uma falha que não é dele, no fim de
      // qualquer diagnóstico, com o nome mostrado com segurança.
      {"temporario_que_ficou_depois_de_outra_falha",
       falha("saida/a.txt", erro_sistema{o::gravar_arquivo, gen(std::errc::is_a_directory)}),
       gravar +
           "é uma pasta; o arquivo temporário saida/.a<U+001B>.tmp não pôde ser removido: erro "
           "de entrada/saída (o dispositivo falhou)",
       temporario_restante{"saida/.a\x1B.tmp", sis(EIO)}},
      {"temporario_que_ficou_depois_do_utf8_invalido",
       falha("entrada/a.txt", utf8_invalido(t::byte_inicial_invalido, "\x80")),
       p + "não foi possível ler entrada/a.txt: não é UTF-8 válido: o byte 80 não pode iniciar uma "
           "sequência (linha 2, coluna 3); o arquivo temporário saida/.a.tmp não pôde ser "
           "removido: permissão negada",
       temporario_restante{"saida/.a.tmp", sis(EACCES)}},
      // UTF-8 inválido, sem dica: a linha e a coluna contam a partir de 1.
      {"byte_que_nao_inicia",
       falha("entrada/a.txt", utf8_invalido(t::byte_inicial_invalido, "\x80")),
       p + "não foi possível ler entrada/a.txt: não é UTF-8 válido: o byte 80 não pode iniciar uma "
           "sequência (linha 2, coluna 3)"},
      {"sequencia_cortada", falha("entrada/a.txt", utf8_invalido(t::sequencia_cortada, "\xE2\x82")),
       p + "não foi possível ler entrada/a.txt: não é UTF-8 válido: a sequência E2 82 foi cortada "
           "antes de completa (linha 2, coluna 3)"},
      {"sobrelonga", falha("entrada/a.txt", utf8_invalido(t::forma_sobrelonga, "\xE0\x80\xAF")),
       p + "não foi possível ler entrada/a.txt: não é UTF-8 válido: a sequência E0 80 AF é uma "
           "forma sobrelonga (linha 2, coluna 3)"},
      {"substituto", falha("entrada/a.txt", utf8_invalido(t::substituto, "\xED\xA0\x80")),
       p + "não foi possível ler entrada/a.txt: não é UTF-8 válido: a sequência ED A0 80 codifica "
           "um substituto (U+D800 a U+DFFF) (linha 2, coluna 3)"},
      {"acima_de_10ffff",
       falha("entrada/a.txt", utf8_invalido(t::acima_de_10ffff, "\xF4\x90\x80\x80")),
       p + "não foi possível ler entrada/a.txt: não é UTF-8 válido: a sequência F4 90 80 80 "
           "codifica um valor acima de U+10FFFF (linha 2, coluna 3)"},
      // Um caractere sem equivalente: a entrada que o tem, e a saída não gravada.
      {"sem_equivalente",
       falha("saida/a.txt", erro_sem_equivalente{0x2192, 1252, {4, 6}, "entrada/a.txt"}),
       p + "não foi possível converter entrada/a.txt: o caractere U+2192 (→) (linha 4, coluna 6) "
           "não tem equivalente na página de código 1252; nada foi gravado em saida/a.txt"},
      {"sem_equivalente_invisivel",
       falha("saida/a.txt", erro_sem_equivalente{0xE000, 1252, {1, 2}, "entrada/a.txt"}),
       p + "não foi possível converter entrada/a.txt: o caractere U+E000 (linha 1, coluna 2) não "
           "tem equivalente na página de código 1252; nada foi gravado em saida/a.txt"},
      {"sem_equivalente_bidirecional",
       falha("saida/a.txt", erro_sem_equivalente{0x202E, 1252, {1, 1}, "entrada/a.txt"}),
       p + "não foi possível converter entrada/a.txt: o caractere U+202E (linha 1, coluna 1) não "
           "tem equivalente na página de código 1252; nada foi gravado em saida/a.txt"},
      {"dica_bom_utf8",
       falha("saida/a.txt", erro_sem_equivalente{0xFEFF, 1252, {1, 1}, "entrada/a.txt"}),
       p + "não foi possível converter entrada/a.txt: o texto começa com uma marca de ordem de "
           "bytes (BOM, U+FEFF), que não tem equivalente na página de código 1252; nada foi "
           "gravado em saida/a.txt; abra o arquivo num editor de texto e salve-o de novo com a "
           "codificação UTF-8 sem BOM (\"UTF-8\", não \"UTF-8 com BOM\")"},
      {"bom_no_meio_nao_e_marca",
       falha("saida/a.txt", erro_sem_equivalente{0xFEFF, 1252, {1, 2}, "entrada/a.txt"}),
       p + "não foi possível converter entrada/a.txt: o caractere U+FEFF (linha 1, coluna 2) não "
           "tem equivalente na página de código 1252; nada foi gravado em saida/a.txt"},
      // Cada caractere distinto numa linha recuada: quantas vezes, onde está
      // o primeiro e o texto em volta, o nome de um invisível, a troca que a
      // página tem e a composição de um texto decomposto.
      {"sem_equivalente_com_os_caracteres",
       falha("saida/a.txt",
             erro_sem_equivalente{0x0101,
                                  1252,
                                  {2, 5},
                                  "entrada/a.txt",
                                  {{0x0101, 3, {2, 5}, "Rāma e Sītā", "a"},
                                   {0x0301, 1, {3, 2}, "cafe\xCC\x81 forte", "", U'e', U'\u00E9'},
                                   {0x200B, 12, {7, 1}, "ca\xE2\x80\x8Bsa", ""},
                                   {0x2192, 1, {9, 14}, "", ""}}}),
       p + "não foi possível converter entrada/a.txt: o caractere U+0101 (ā) (linha 2, coluna 5) "
           "não tem equivalente na página de código 1252; nada foi gravado em saida/a.txt\n"
           "  U+0101 (ā): 3 vezes, a primeira na linha 2, coluna 5, em \"Rāma e Sītā\"; troca "
           "possível: \"a\"\n"
           "  U+0301 (◌́): 1 vez, na linha 3, coluna 2, em \"cafe\xCC\x81 forte\"; o texto está "
           "decomposto: \"e\" seguido de U+0301 (◌́) é \"é\", que a página tem: salve o texto "
           "com os acentos compostos (forma NFC)\n"
           "  U+200B, espaço de largura zero: 12 vezes, a primeira na linha 7, coluna 1, em "
           "\"ca<U+200B>sa\"\n"
           "  U+2192 (→): 1 vez, na linha 9, coluna 14"},
      // Além do limite, os outros só contados.
      {"sem_equivalente_alem_do_limite",
       falha("saida/a.txt",
             erro_sem_equivalente{
                 0x2192, 1252, {1, 1}, "entrada/a.txt", {{0x2192, 2, {1, 1}, "→", ""}}, 4, 9}),
       p + "não foi possível converter entrada/a.txt: o caractere U+2192 (→) (linha 1, coluna 1) "
           "não tem equivalente na página de código 1252; nada foi gravado em saida/a.txt\n"
           "  U+2192 (→): 2 vezes, a primeira na linha 1, coluna 1, em \"→\"\n"
           "  e mais 4 caracteres diferentes, 9 ocorrências"},
      {"sem_equivalente_um_alem_do_limite",
       falha("saida/a.txt",
             erro_sem_equivalente{
                 0x2192, 1252, {1, 1}, "entrada/a.txt", {{0x2192, 1, {1, 1}, "→", ""}}, 1, 1}),
       p + "não foi possível converter entrada/a.txt: o caractere U+2192 (→) (linha 1, coluna 1) "
           "não tem equivalente na página de código 1252; nada foi gravado em saida/a.txt\n"
           "  U+2192 (→): 1 vez, na linha 1, coluna 1, em \"→\"\n"
           "  e mais 1 caractere diferente, 1 ocorrência"},
      // Uma marca combinante se mostra sobre o círculo pontilhado, também na
      // primeira linha.
      {"sem_equivalente_marca_combinante",
       falha("saida/a.txt", erro_sem_equivalente{0x0323, 1252, {1, 2}, "entrada/a.txt"}),
       p + "não foi possível converter entrada/a.txt: o caractere U+0323 (◌̣) (linha 1, coluna "
           "2) não tem equivalente na página de código 1252; nada foi gravado em saida/a.txt"},
      // A saída leva a uma entrada.
      {"saida_e_a_propria_entrada", falha("saida/a.txt", erro_mesmo_arquivo{"entrada/a.txt"}),
       gravar + "é o próprio arquivo de entrada entrada/a.txt (os dois caminhos levam ao mesmo "
                "arquivo por um link); nada foi gravado e a entrada não foi alterada"},
      {"pasta_de_saida_e_a_de_entrada_por_outro_caminho",
       falha("saida/a.txt", erro_mesmo_arquivo{"entrada/a.txt", true}),
       gravar + "é o próprio arquivo de entrada entrada/a.txt (a pasta de saída saida é a própria "
                "pasta de entrada entrada, alcançada por outro caminho, como outra montagem do "
                "mesmo compartilhamento ou uma unidade mapeada); nada foi gravado e a entrada não "
                "foi alterada"},
      {"outra_entrada_le_a_saida", falha("saida/a.txt", erro_mesmo_arquivo{"entrada/b.txt"}),
       gravar + "a entrada entrada/b.txt lê esse mesmo arquivo, por um link; nada foi gravado e a "
                "entrada não foi alterada"},
      // Os motivos do próprio programa.
      {"mudou_na_leitura", falha("entrada/a.txt", erro_mudou_na_leitura{}),
       p + "não foi possível ler entrada/a.txt: o arquivo mudou de tamanho enquanto era lido "
           "(outro programa ainda escreve nele?)"},
      {"reescrito_na_leitura",
       falha("entrada/a.txt", erro_mudou_na_leitura{erro_mudou_na_leitura::mudanca::datas}),
       p + "não foi possível ler entrada/a.txt: o arquivo mudou enquanto era lido (outro "
           "programa ainda escreve nele?)"},
      {"saidas_iguais", falha("saida/A.txt", erro_saidas_iguais{"entrada/a.txt"}),
       p + "não foi possível gravar saida/A.txt: a pasta de saída não distingue maiúsculas de "
           "minúsculas, e entrada/a.txt já foi convertido nesse mesmo caminho nesta execução; "
           "nada foi gravado"},
      {"nome_invalido", falha("entrada/b:a.txt", erro_nome_invalido{}),
       p + "não foi possível ler entrada/b:a.txt: o nome da entrada não é válido como nome de um "
           "arquivo (tem um separador de caminho, como \\, / ou :, ou é . ou ..); nada foi lido "
           "nem gravado"},
      {"nome_curto_de_outro_arquivo",
       falha("saida/RELA~3I4.TXT", erro_outro_nome{"saida/relatorio_mensal_longo.txt"}),
       p + "não foi possível gravar saida/RELA~3I4.TXT: esse caminho leva ao arquivo "
           "saida/relatorio_mensal_longo.txt (é um nome curto, 8.3, desse arquivo); nada foi "
           "gravado, e ele ficou como estava"},
      {"nome_curto_sem_o_outro", falha("saida/RELA~3I4.TXT", erro_outro_nome{}),
       p + "não foi possível gravar saida/RELA~3I4.TXT: esse caminho leva a um arquivo de outro "
           "nome (é um nome curto, 8.3, desse arquivo); nada foi gravado, e ele ficou como "
           "estava"},
      {"sem_memoria", falha("entrada/a.txt", erro_sem_memoria{}),
       p + "não foi possível converter entrada/a.txt: memória insuficiente"},
      {"inesperado", falha("entrada/a.txt", erro_inesperado{"bad_function_call"}),
       p + "não foi possível converter entrada/a.txt: falha inesperada (bad_function_call)"},
      // A saída antiga somente leitura, que o programa não substitui.
      {"saida_somente_leitura", falha("saida/a.txt", erro_somente_leitura{}),
       gravar + "o arquivo que já está lá é somente leitura e não é substituído (dê a ele a "
                "permissão de gravação, ou apague-o); nada foi gravado, e ele ficou como estava: "
                "não é a conversão desta execução"},
      // A saída antiga que ficou no caminho de uma entrada que falhou, nomeada
      // onde a falha deixa a saída como estava, antes do temporário restante.
      {"saida_antiga_depois_do_utf8_invalido",
       falha("entrada/a.txt", utf8_invalido(t::byte_inicial_invalido, "\x80")),
       p +
           "não foi possível ler entrada/a.txt: não é UTF-8 válido: o byte 80 não pode iniciar uma "
           "sequência (linha 2, coluna 3)" +
           antiga,
       {},
       "saida/a.txt"},
      {"saida_antiga_depois_do_sem_equivalente",
       falha("saida/a.txt", erro_sem_equivalente{0x2192, 1252, {4, 6}, "entrada/a.txt"}),
       p +
           "não foi possível converter entrada/a.txt: o caractere U+2192 (→) (linha 4, coluna 6) "
           "não tem equivalente na página de código 1252; nada foi gravado em saida/a.txt" +
           antiga,
       {},
       "saida/a.txt"},
      {"saida_antiga_depois_da_leitura_recusada",
       falha("entrada/a.txt", erro_sistema{o::ler_arquivo, sis(EIO)}),
       p + "não foi possível ler entrada/a.txt: erro de entrada/saída (o dispositivo falhou)" +
           antiga,
       {},
       "saida/a.txt"},
      {"saida_antiga_depois_da_mudanca_na_leitura",
       falha("entrada/a.txt", erro_mudou_na_leitura{}),
       p +
           "não foi possível ler entrada/a.txt: o arquivo mudou de tamanho enquanto era lido "
           "(outro programa ainda escreve nele?)" +
           antiga,
       {},
       "saida/a.txt"},
      {"saida_antiga_depois_da_substituicao_recusada",
       falha("saida/a.txt",
             erro_sistema{o::gravar_arquivo, sis(ENOSPC), true, true, "saida/.a.txt.tmp"}),
       gravar +
           "não há espaço livre no dispositivo; o arquivo temporário saida/.a.txt.tmp, "
           "incompleto, foi removido, e saida/a.txt ficou como estava" +
           antiga + "; o arquivo temporário saida/.b.tmp não pôde ser removido: permissão negada",
       temporario_restante{"saida/.b.tmp", sis(EACCES)}, "saida/a.txt"},
      {"saida_antiga_com_controles_no_nome",
       falha("entrada/a\x1B.txt", erro_sistema{o::ler_arquivo, sis(EIO)}),
       p + "não foi possível ler entrada/a<U+001B>.txt: erro de entrada/saída (o dispositivo "
           "falhou); atenção: saida/a<U+001B>.txt ainda é uma saída antiga, de uma conversão "
           "anterior, e não a desta execução",
       {},
       "saida/a\x1B.txt"},
      // As falhas que já dizem o que está no caminho não a repetem.
      {"saida_somente_leitura_nao_repete_a_antiga",
       falha("saida/a.txt", erro_somente_leitura{}),
       gravar + "o arquivo que já está lá é somente leitura e não é substituído (dê a ele a "
                "permissão de gravação, ou apague-o); nada foi gravado, e ele ficou como estava: "
                "não é a conversão desta execução",
       {},
       "saida/a.txt"},
      {"saida_que_e_a_entrada_nao_e_antiga",
       falha("saida/a.txt", erro_mesmo_arquivo{"entrada/a.txt"}),
       gravar + "é o próprio arquivo de entrada entrada/a.txt (os dois caminhos levam ao mesmo "
                "arquivo por um link); nada foi gravado e a entrada não foi alterada",
       {},
       "saida/a.txt"},
      {"saida_desta_execucao_nao_e_antiga",
       falha("saida/A.txt", erro_saidas_iguais{"entrada/a.txt"}),
       p + "não foi possível gravar saida/A.txt: a pasta de saída não distingue maiúsculas de "
           "minúsculas, e entrada/a.txt já foi convertido nesse mesmo caminho nesta execução; "
           "nada foi gravado",
       {},
       "saida/A.txt"},
      // O caminho, como todo nome, na forma segura.
      {"caminho_com_controles",
       falha("entrada/a\x1B[2J\nb\xFF.txt", erro_sistema{o::ler_arquivo, sis(EACCES)}),
       p + "não foi possível ler entrada/a<U+001B>[2J<U+000A>b<FF>.txt: permissão negada"},
  };
}

// Adds no state or setup to the GoogleTest fixture, so a case depends on nothing but its row. The
// class name is also the suite name that TEST_P and INSTANTIATE_TEST_SUITE_P must repeat.
class redacao : public testing::TestWithParam<caso_redacao> {};

TEST_P(redacao, mensagem_inteira) {
  // The three fields go in together because their order in the message is part of what is checked.
  // With the ENOSPC row that has both extras, the text runs: the reason and the fate of
  // saida/.a.txt.tmp, then the old saida/a.txt, then saida/.b.tmp with its own "permissão negada".
  EXPECT_EQ(diagnostico::descrever(GetParam().f, GetParam().restante, GetParam().saida_antiga),
            GetParam().esperado);
}

// The last argument turns each row into a readable name, for example
// tipos/redacao.mensagem_inteira/cota_esgotada, which can be given to --gtest_filter. Without it
// the cases would be numbered, and inserting a row would rename the ones after it.
INSTANTIATE_TEST_SUITE_P(tipos, redacao, testing::ValuesIn(casos_redacao()),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------------------
// As dicas, de arquivos de verdade lidos e gravados pelo programa: o que o
// diagnóstico reconhece depende dos bytes que a leitura guarda na falha.

struct caso_dica {
  // Used twice: as the end of the test name and as the end of the temporary folder name. It must
  // therefore be valid in both and unique in the table, or two cases run in parallel would share a
  // folder.
  const char* nome;
  // The exact bytes of the input file. It is a `std::string` and not a C string because the UTF-16
  // rows contain NUL bytes, which must reach the file with the rest.
  std::string conteudo;
  std::string esperado;  // o que vem depois de "utf8_para_ansi: "
};

// Prints the row name alone on a failure. The contents would be a poor label, as some rows hold
// NULs or a whole read block of "x".
std::ostream& operator<<(std::ostream& os, const caso_dica& c) { return os << c.nome; }

// Shared ending of the encoding hints. It has to read well both after "não em UTF-8: " and after
// "senão, ", so it starts in lower case and has no full stop. The advice for a UTF-8 BOM has a
// wording of its own in its row and does not change with this one.
const std::string salvar = "abra-o num editor de texto e salve-o de novo com a codificação UTF-8";
// The whole hint for a file that ends inside a character. It is expected after C3 or E2 86 as the
// last bytes, and not when E2 86 is followed by " fim", where the same sequence is just invalid.
const std::string cortado =
    "o arquivo parece cortado: ele acaba no meio de um caractere (uma cópia ou um download que "
    "não terminou?); copie-o de novo do original";

// Mind the hex escapes when adding rows: `\x` takes as many hex digits as follow it. That is why
// one row writes "\x8A\x61": with a plain "a" after it, the escape would be read as 8AA. "\xE3o"
// needs no such care, because "o" is not a hex digit.
std::vector<caso_dica> casos_dica() {
  // "olá mundo" in UTF-16 LE, 9 characters in 18 bytes. The `s` suffix keeps the NULs; a plain
  // literal would end at the first one and leave just "o". Each 00 is itself a valid UTF-8
  // character and counts as a column, so E1, the fifth byte, is reported at column 5. The 00 after
  // it is no continuation byte, hence "cortada".
  const std::string le = "o\0l\0\xE1\0 \0m\0u\0n\0d\0o\0"s;
  std::string be;
  // Swaps the two bytes of each pair to get the same text in big-endian order. The size must be
  // even, or `le[i + 1]` would go past the last byte. Here E1 moves from the fifth to the sixth
  // byte, which explains column 6 in that row. The braces make a string of two characters; with
  // parentheses the first would be taken as a count.
  for (std::size_t i = 0; i < le.size(); i += 2) be += std::string{le[i + 1], le[i]};
  // Start of the messages about invalid UTF-8, which are reading failures. Rows about characters
  // that the page lacks begin with "não foi possível converter" and write it out, because they
  // name both the input and the output.
  const std::string ler = "não foi possível ler ";
  // Columns count code points, not bytes or letters as seen: in "Jose" plus U+0301 the mark is
  // column 5, and the "e" and mark after the space are 7 and 8. The rows using `pedaco_leitura +
  // 7` place the error past the first block. With "pão " in front, E7 lies at offset
  // pedaco_leitura + 15, so the accent that cancels the ANSI hint was read in an earlier block and
  // must still be remembered.
  return {
      {"utf16_le_com_marca", "\xFF\xFE" + le,
       ler +
           "x.txt: não é UTF-8 válido: o byte FF não pode iniciar uma sequência (linha 1, "
           "coluna 1); o arquivo está em UTF-16 LE (começa com a marca FF FE), não em UTF-8: " +
           salvar},
      {"utf16_be_com_marca", "\xFE\xFF" + be,
       ler +
           "x.txt: não é UTF-8 válido: o byte FE não pode iniciar uma sequência (linha 1, "
           "coluna 1); o arquivo está em UTF-16 BE (começa com a marca FE FF), não em UTF-8: " +
           salvar},
      {"utf16_le_sem_marca", le,
       ler +
           "x.txt: não é UTF-8 válido: a sequência E1 foi cortada antes de completa (linha 1, "
           "coluna 5); o arquivo parece estar em UTF-16 LE sem marca (no começo, um byte 00 "
           "depois de cada letra), não em UTF-8: " +
           salvar},
      {"utf16_be_sem_marca", be,
       ler +
           "x.txt: não é UTF-8 válido: a sequência E1 foi cortada antes de completa (linha 1, "
           "coluna 6); o arquivo parece estar em UTF-16 BE sem marca (no começo, um byte 00 "
           "antes de cada letra), não em UTF-8: " +
           salvar},
      // Poucos pares para concluir que é UTF-16: só a dica da página ANSI.
      {"zeros_de_menos_para_utf16", "o\0\xE1\0"s,
       ler +
           "x.txt: não é UTF-8 válido: a sequência E1 foi cortada antes de completa (linha 1, "
           "coluna 3); o arquivo parece já estar na página de código 1252, em que E1 é \"á\": "
           "se está, ele não precisa desta conversão; senão, " +
           salvar},
      {"ja_na_pagina_ansi", "Ol\xE1",
       ler +
           "x.txt: não é UTF-8 válido: a sequência E1 foi cortada antes de completa (linha 1, "
           "coluna 3); o arquivo parece já estar na página de código 1252, em que E1 é \"á\": "
           "se está, ele não precisa desta conversão; senão, " +
           salvar},
      {"ja_na_pagina_ansi_letra_de_80_a_9f", "linha\r\n\x8A\x61",
       ler +
           "x.txt: não é UTF-8 válido: o byte 8A não pode iniciar uma sequência (linha 2, "
           "coluna 1); o arquivo parece já estar na página de código 1252, em que 8A é \"Š\": "
           "se está, ele não precisa desta conversão; senão, " +
           salvar},
      // Aspas e o euro de windows-1252 não são letras: sem dica.
      {"simbolo_da_pagina_ansi_sem_dica", "custa 5\x80",
       ler + "x.txt: não é UTF-8 válido: o byte 80 não pode iniciar uma sequência (linha 1, "
             "coluna 8)"},
      // Só os bytes recusados contam: E9 é "é", A9 é "©".
      {"bytes_recusados_que_nao_sao_todos_letras", "\xE9\xA9x",
       ler + "x.txt: não é UTF-8 válido: a sequência E9 A9 foi cortada antes de completa (linha 1, "
             "coluna 1)"},
      // Um trecho na página ANSI colado depois de UTF-8 acentuado: o
      // arquivo é UTF-8, e a página ANSI não é dica. Também quando o
      // acento está num pedaço de leitura anterior ao do erro.
      {"pagina_ansi_depois_de_utf8_acentuado", "a\xC3\xA7\xC3\xA3o\nfa\xE7\xE3o",
       ler + "x.txt: não é UTF-8 válido: a sequência E7 foi cortada antes de completa (linha 2, "
             "coluna 3)"},
      {"pagina_ansi_depois_de_utf8_acentuado_noutro_pedaco",
       "p\xC3\xA3o " + std::string(tamanhos::pedaco_leitura + 7, 'x') + "\nfa\xE7\xE3o",
       ler + "x.txt: não é UTF-8 válido: a sequência E7 foi cortada antes de completa (linha 2, "
             "coluna 3)"},
      // Antes do erro, só ASCII ao longo de vários pedaços: ainda a dica.
      {"pagina_ansi_depois_de_pedacos_so_ascii",
       std::string(tamanhos::pedaco_leitura + 7, 'x') + "\nfa\xE7\xE3o",
       ler +
           "x.txt: não é UTF-8 válido: a sequência E7 foi cortada antes de completa (linha 2, "
           "coluna 3); o arquivo parece já estar na página de código 1252, em que E7 é "
           "\"ç\": se está, ele não precisa desta conversão; senão, " +
           salvar},
      // Uma sequência cortada pelo fim do arquivo: o texto acaba no meio de um
      // caractere.
      {"cortado_no_fim_depois_de_utf8_acentuado", "a\xC3\xA7\xC3\xA3o\nmo\xC3",
       ler +
           "x.txt: não é UTF-8 válido: a sequência C3 foi cortada antes de completa (linha 2, "
           "coluna 3); " +
           cortado},
      {"cortado_no_fim_com_continuacao", "seta \xE2\x86",
       ler +
           "x.txt: não é UTF-8 válido: a sequência E2 86 foi cortada antes de completa (linha 1, "
           "coluna 6); " +
           cortado},
      // Cortada antes do fim, não é a dica do arquivo cortado.
      {"cortado_no_meio_nao_e_fim", "a\xC3\xA7\xC3\xA3o \xE2\x86 fim",
       ler + "x.txt: não é UTF-8 válido: a sequência E2 86 foi cortada antes de completa (linha 1, "
             "coluna 6)"},
      {"bom_utf8", "\xEF\xBB\xBFol\xC3\xA1",
       "não foi possível converter x.txt: o texto começa com uma marca de ordem de bytes (BOM, "
       "U+FEFF), que não tem equivalente na página de código 1252; nada foi gravado em "
       "saida.txt; abra o arquivo num editor de texto e salve-o de novo com a codificação UTF-8 "
       "sem BOM (\"UTF-8\", não \"UTF-8 com BOM\")\n"
       "  U+FEFF, marca de ordem de bytes (BOM) ou espaço sem quebra de largura zero: 1 vez, na "
       "linha 1, coluna 1, em \"<U+FEFF>olá\""},
      // Todos os caracteres sem equivalente do arquivo, na ordem da primeira
      // ocorrência, com o texto em volta cortado entre palavras e dentro da
      // linha, e as trocas: a base da decomposição (ī, ā), a forma composta
      // de um texto decomposto (e e U+0301), nenhuma onde a página não tem a
      // forma composta (m e U+0323) nem uma letra antes da marca.
      {"todos_os_caracteres_sem_equivalente",
       "\xCC\x81 abre, e um texto longo com muitas palavras antes de Sītā e de Rāma, que "
       "segue com outras palavras\r\ncafe\xCC\x81 e\xE2\x80\x8Bsa\nm\xCC\xA3 ā ī\xCC\x81",
       "não foi possível converter x.txt: o caractere U+0301 (◌́) (linha 1, coluna 1) não tem "
       "equivalente na página de código 1252; nada foi gravado em saida.txt\n"
       "  U+0301 (◌́): 3 vezes, a primeira na linha 1, coluna 1, em \"́ abre, e um texto "
       "longo\"\n"
       "  U+012B (ī): 2 vezes, a primeira na linha 1, coluna 56, em \"palavras antes de Sītā e "
       "de Rāma, que segue\"; troca possível: \"i\"\n"
       "  U+0101 (ā): 3 vezes, a primeira na linha 1, coluna 58, em \"palavras antes de Sītā e "
       "de Rāma, que segue\"; troca possível: \"a\"\n"
       "  U+200B, espaço de largura zero: 1 vez, na linha 2, coluna 8, em \"cafe\xCC\x81 "
       "e<U+200B>sa\"\n"
       "  U+0323 (◌̣): 1 vez, na linha 3, coluna 2, em \"m\xCC\xA3 ā ī\xCC\x81\""},
      // A marca depois de uma letra, na primeira ocorrência.
      {"texto_decomposto", "Jose\xCC\x81 e\xCC\x81 Ine\xCC\x82s",
       "não foi possível converter x.txt: o caractere U+0301 (◌́) (linha 1, coluna 5) não tem "
       "equivalente na página de código 1252; nada foi gravado em saida.txt\n"
       "  U+0301 (◌́): 2 vezes, a primeira na linha 1, coluna 5, em \"Jose\xCC\x81 e\xCC\x81 "
       "Ine\xCC\x82s\"; o texto "
       "está decomposto: \"e\" seguido de U+0301 (◌́) é \"é\", que a página tem: salve o "
       "texto com os acentos compostos (forma NFC)\n"
       "  U+0302 (◌̂): 1 vez, na linha 1, coluna 13, em \"Jose\xCC\x81 e\xCC\x81 Ine\xCC\x82s\"; o "
       "texto está "
       "decomposto: \"e\" seguido de U+0302 (◌̂) é \"ê\", que a página tem: salve o texto "
       "com os acentos compostos (forma NFC)"},
      // Um erro de UTF-8 depois dos caracteres sem equivalente prevalece.
      {"erro_de_utf8_depois_dos_sem_equivalente", "ā → ī\n\x80",
       ler + "x.txt: não é UTF-8 válido: o byte 80 não pode iniciar uma sequência (linha 2, "
             "coluna 1)"},
  };
}

// Holds no folder or path of its own: the test body does the preparation and the cleaning itself,
// since both depend on the name of the row.
class dicas_de_arquivos : public testing::TestWithParam<caso_dica> {};

TEST_P(dicas_de_arquivos, mensagem_inteira) {
  // One folder per row, under the system's temporary folder, so that cases run at the same time in
  // separate processes don't overwrite each other's x.txt.
  const fs::path pasta =
      fs::temp_directory_path() / ("teste_diagnostico_" + std::string(GetParam().nome));
  // Succeeds also when the folder is already there. In that case the x.txt written below replaces
  // the previous contents, because opening an output stream truncates the file.
  fs::create_directories(pasta);
  // Kept so that the process can go back to where it was. The current folder belongs to the whole
  // process, and later tests would inherit the change.
  const fs::path antes = fs::current_path();
  // With the current folder moved here, the code under test can be given the bare names x.txt and
  // saida.txt. The messages repeat the path they receive, so the expected texts stay free of the
  // temporary folder, which varies by machine.
  fs::current_path(pasta);
  { std::ofstream("x.txt", std::ios::binary) << GetParam().conteudo; }
  // By this point the input file is flushed and closed, as the stream above was a temporary, and
  // binary mode kept its bytes unchanged. The initial text stands if no failure is thrown. It
  // matches no row, so a conversion that unexpectedly succeeds shows up as a clear mismatch.
  std::string mensagem = "nenhuma falha";
  // Reading and writing share one block, because a row may fail in either: an invalid byte is a
  // reading failure, a character without an equivalent is a conversion failure. The test looks at
  // the final message, not at which call threw.
  try {
    // A named variable declared before `destino`, so it is destroyed after it. The list stays
    // valid for as long as the output folder object exists, whether or not that object refers back
    // to it.
    const std::vector<sistema::entrada_pasta> nenhuma;
    // Nenhuma entrada listada, e a pasta de entrada, que só a sonda da pasta
    // de saída examina, não existe: a saída pode ir para a pasta do teste.
    saidas::pasta destino(".", "sem_entrada", nenhuma);
    // Declared before `texto`, which receives it as an argument. Locals are destroyed in reverse
    // order, so the area outlives the reader; swapping the two declarations would not even
    // compile.
    area_leitura area;
    auto aberta = pastas::abrir_entrada("x.txt", false);
    // The open file is moved out of `aberta`, while the state obtained on opening is passed beside
    // it. They are separate members, so the order in which the arguments are evaluated doesn't
    // matter. After this call `aberta->arquivo` must not be used again.
    leitor_utf8 texto = ler_arquivo_utf8("x.txt", std::move(aberta->arquivo), aberta->estado, area);
    // Takes the last implementation of the list, which must not be empty, as the pointer is
    // followed at once. The expected texts speak of page 1252, so the encoder obtained here has to
    // be for that page: letters such as 8A as "Š" and the suggested replacements depend on it.
    const auto codificador = pagina_codigo::codificador_ansi(*implementacao::disponiveis().back());
    // The conversion area is a temporary that lives until the end of this call, which is as long
    // as it is needed. The last row of the table shows what the call must do with mixed trouble:
    // "ā → ī" has characters without an equivalent, but the byte 80 on the next line is what gets
    // reported.
    gravar_arquivo_ansi("saida.txt", texto, codificador, area_conversao(), destino);
  } catch (const falha& f) {
    // Called with the failure alone, so the other two parameters take their defaults and no text
    // about a leftover temporary file or an old output is added. The rows of this table leave
    // those parts out accordingly.
    mensagem = diagnostico::descrever(f);
  }
  // Looked up while the test folder is still the current one, because the path is relative, and
  // stored because the folder is gone by the time the result is checked.
  const bool saida_criada = fs::exists("saida.txt");
  // Must come before the removal: `antes` is the way out of a folder that is about to disappear,
  // and some systems refuse to delete the current folder of a process.
  fs::current_path(antes);
  fs::remove_all(pasta);
  // The checks come after the cleaning, so a mismatch leaves neither the folder nor the changed
  // current path behind. The prefix is joined here, since the rows hold what follows it.
  EXPECT_EQ(mensagem, p + GetParam().esperado);
  // A refused conversion must leave no output under the final name, not even an empty or partial
  // one. This holds for errors found late too, such as the rows where the bad byte comes after a
  // whole read block.
  EXPECT_FALSE(saida_criada);
}

// The table is built by a call, and GoogleTest keeps its own copy of the rows. The word `dicas`
// here is just the prefix of the test names and has no link to the namespace of the same name.
INSTANTIATE_TEST_SUITE_P(dicas, dicas_de_arquivos, testing::ValuesIn(casos_dica()),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace

// A codificação reconhecida, pelo nome, numa comparação que falha.
namespace dicas {
// GoogleTest finds this by the namespace of the argument, so it must sit in `dicas`, beside the
// enumeration, and not in the unnamed namespace. It also prints the value inside a
// `std::optional`. The function has external linkage, so another source file of the same program
// may not define it again.
void PrintTo(codificacao c, std::ostream* os) {
  // There is no default branch, so a compiler with enumeration warnings on can point out a new
  // value that lacks a name. Such a value leaves the switch and is printed as its number by the
  // line after it.
  switch (c) {
    case codificacao::utf16_le_com_bom:
      *os << "utf16_le_com_bom";
      return;
    case codificacao::utf16_be_com_bom:
      *os << "utf16_be_com_bom";
      return;
    case codificacao::utf16_le:
      *os << "utf16_le";
      return;
    case codificacao::utf16_be:
      *os << "utf16_be";
      return;
    case codificacao::pagina_ansi:
      *os << "pagina_ansi";
      return;
    case codificacao::cortado_no_fim:
      *os << "cortado_no_fim";
      return;
  }
  *os << "codificacao " << static_cast<int>(c);
}
}  // namespace dicas

namespace {

// Fixes where the guess begins. Three letter-and-zero pairs, 6 bytes, give no answer; four pairs,
// 8 bytes, do. Zeros must also keep to one side through the sample: in "a\0b\0cdefgh" just 2 of
// the 5 pairs have a zero second byte, which is too few. A single 00 00 pair among eight is
// tolerated, since the other seven still point to little-endian.
TEST(dicas, utf16_sem_marca_so_quando_os_bytes_mostram_claramente) {
  struct {
    // The rows are built with the `s` suffix or with a count, since a plain literal would be cut
    // at its first NUL and the sample would lose the very bytes being tested.
    std::string inicio;
    // Empty means that no conclusion may be drawn, which is a result to be checked like the
    // others: a wrong guess would send the user to convert a file that isn't UTF-16.
    std::optional<dicas::codificacao> esperado;
  } casos[] = {
      {"a\0b\0c\0"s, std::nullopt},  // três pares: pouco
      {"a\0b\0c\0d\0"s, dicas::codificacao::utf16_le},
      {"\0a\0b\0c\0d"s, dicas::codificacao::utf16_be},
      {std::string(16, '\0'), std::nullopt},  // só zeros: nem um lado nem o outro
      {"a\0b\0c\0d\0e\0f\0g\0\0\0"s, dicas::codificacao::utf16_le},  // um NUL no texto
      {"a\0b\0cdefgh"s, std::nullopt},                               // zeros só no começo
  };
  for (const auto& c : casos) {
    // The sample is printed through GoogleTest, which quotes it and shows the NULs as escapes.
    // Streamed directly, the zero bytes would be invisible in the report, and rows that differ in
    // them would look alike.
    EXPECT_EQ(dicas::parece_utf16(c.inicio), c.esperado) << testing::PrintToString(c.inicio);
  }
}

// ---------------------------------------------------------------------------
// Exceções que não são do programa saem como falhas do caminho.

TEST(com_caminho, excecoes_alheias_viram_falhas_do_caminho) {
  // Runs a step under `com_caminho` with a fixed path and returns the message of the failure that
  // comes out. The path in the text tells whether it was supplied by the wrapper or was already in
  // the failure.
  const auto mensagem = [](auto&& passo) {
    // Catches `falha` and nothing else. If the wrapper let a foreign exception through unchanged,
    // it would escape this function, and GoogleTest would report it as a failure of the test.
    try {
      com_caminho("entrada/a.txt", passo);
    } catch (const falha& f) {
      return diagnostico::descrever(f);
    }
    // The type is written out because a lambda without a declared return type needs the same type
    // in all its returns. A bare literal would be a `const char*` and conflict with the string
    // returned above.
    return std::string("nenhuma falha");
  };
  // Running out of memory has a wording of its own instead of the general "falha inesperada". The
  // action is "converter", as a bare exception does not say whether reading or writing was under
  // way.
  EXPECT_EQ(mensagem([] { throw std::bad_alloc(); }),
            p + "não foi possível converter entrada/a.txt: memória insuficiente");
  // A foreign system error is not translated through the table of system refusals: EIO here does
  // not become "erro de entrada/saída". It appears as the text of the exception, which is the
  // given word, a colon and the message of the category. That message is asked of the library, so
  // the test does not fix its language or wording.
  EXPECT_EQ(mensagem([] { throw std::system_error(EIO, std::generic_category(), "sistema"); }),
            p + "não foi possível converter entrada/a.txt: falha inesperada (sistema: " +
                std::generic_category().message(EIO) + ")");
  // Uma falha do programa passa como está, com o seu caminho.
  EXPECT_EQ(mensagem([] { throw falha("saida/a.txt", erro_mudou_na_leitura{}); }),
            p + "não foi possível ler saida/a.txt: o arquivo mudou de tamanho enquanto era lido "
                "(outro programa ainda escreve nele?)");
  // When nothing is thrown, the result of the step passes through the wrapper, so callers can
  // write the call as an expression.
  EXPECT_EQ(com_caminho("entrada/a.txt", [] { return 42; }), 42);
}

// ---------------------------------------------------------------------------
// Nomes na forma segura.

// Os que não se veem num editor têm um nome, para que se saiba o que
// procurar; os que se veem, não. A procura vai pela tabela em ordem: os das
// pontas dela e os vizinhos de cada faixa.
TEST(nomes, dos_invisiveis) {
  // An empty name means that the character needs no explanation. U+200B to U+200F are five
  // neighbours with five different names, and U+2010 right after them has none, so a lookup that
  // is off by one is caught. U+0000 and U+10FFFF try the two ends, where a search could step
  // outside the table. U+2065 checks that a gap after a named character does not take its name.
  const struct {
    char32_t caractere;
    std::string_view nome;
  } casos[] = {
      {0x0000, "caractere de controle"},
      {0x0041, ""},
      {0x0085, "caractere de controle C1"},
      {0x00A0, "espaço sem quebra"},
      {0x00A1, ""},
      {0x00AD, "hífen condicional"},
      {0x200B, "espaço de largura zero"},
      {0x200C, "não-juntor de largura zero"},
      {0x200D, "juntor de largura zero"},
      {0x200E, "marca da esquerda para a direita"},
      {0x200F, "marca da direita para a esquerda"},
      {0x2010, ""},
      {0x2028, "separador de linha"},
      {0x2029, "separador de parágrafo"},
      {0x202F, "espaço estreito sem quebra"},
      {0x2060, "juntor de palavra"},
      {0x2065, ""},
      {0x2192, ""},
      {0xFEFF, "marca de ordem de bytes (BOM) ou espaço sem quebra de largura zero"},
      {0xE0041, "marca de idioma"},
      {0x10FFFF, "caractere de uso privado"},
  };
  for (const auto& c : casos) {
    // The cast is needed to print a number, as `char32_t` is not meant for a narrow stream. The
    // report shows it in decimal: U+200B appears as 8203.
    EXPECT_EQ(nomes::nome_invisivel(c.caractere), c.nome) << static_cast<unsigned>(c.caractere);
  }
}

// Two notations are checked. A decoded character that would be invisible or could disturb the
// terminal becomes <U+XXXX>, while bytes that are not UTF-8 become <XX>, one by one, so E2 82
// gives <E2><82>. The sign "<" is itself rewritten: a file really named "a<U+0041>" shows as
// "a<U+003C>U+0041>" and can't pass for an escaped name.
TEST(nomes, mostrados_com_seguranca) {
  const struct {
    const char* nome;
    std::string bytes;
    std::string esperado;
  } casos[] = {
      {"acentos_como_sao", "ação é pão.txt", "ação é pão.txt"},
      {"emoji_e_outras_escritas", "😀 Привет 日本.txt", "😀 Привет 日本.txt"},
      {"esc_de_uma_sequencia", "a\x1B[31mb", "a<U+001B>[31mb"},
      {"cr_lf_e_tab", "a\r\nb\tc", "a<U+000D><U+000A>b<U+0009>c"},
      {"nul", "a\0b"s, "a<U+0000>b"},
      {"del_e_c1",
       "a\x7F"
       "b\xC2\x85"
       "c\xC2\x9B",
       "a<U+007F>b<U+0085>c<U+009B>"},
      {"bidirecionais", "a\u202Eb\u2066c\u200Fd\u061C", "a<U+202E>b<U+2066>c<U+200F>d<U+061C>"},
      {"invisiveis", "a\u200Bb\uFEFFc\u00ADd\u2028", "a<U+200B>b<U+FEFF>c<U+00AD>d<U+2028>"},
      {"uso_privado", "a\uE000b", "a<U+E000>b"},
      {"byte_que_nao_e_utf8", "n\xE3o", "n<E3>o"},
      {"sequencia_cortada_no_fim", "a\xE2\x82", "a<E2><82>"},
      {"sobrelonga", "\xC0\xAF", "<C0><AF>"},
      {"substituto_codificado", "\xED\xA0\x80", "<ED><A0><80>"},
      {"o_proprio_sinal_de_menor", "a<U+0041>", "a<U+003C>U+0041>"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(nomes::mostrar_bytes(c.bytes), c.esperado) << c.nome;
    // The same bytes must give the same text when they arrive as a path. On Linux a path keeps its
    // bytes as given, so even a broken sequence or a NUL reaches the function unchanged and both
    // forms can share one expected value.
    EXPECT_EQ(nomes::mostrar(fs::path(c.bytes)), c.esperado) << c.nome;
  }
}

}  // namespace
