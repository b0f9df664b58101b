/*
 * Puts failures into words and returns them as strings, with nothing printed or kept between
 * calls. descrever turns the path of the failure into text once and hands it to redator, whose
 * overload for the kind of detail held by the failure composes the sentence. The overloads draw on
 * the helpers above them for the system's reason, the failed step, the position and the offending
 * bytes or character. The program's prefix is joined on last, so no overload has to add it.
 */
#include "diagnostico.hpp"

#include <cstdio>

#include "sistema_arquivos.hpp"

namespace diagnostico {

namespace {

constexpr const char* prefixo = "utf8_para_ansi: ";

// Os motivos mais comuns, em português; os outros, no texto do próprio sistema.
std::string motivo(const std::error_code& codigo) {
  using std::errc;
  // Comparing with errc goes through the code's category, so a POSIX errno and a Windows system
  // code that map to the same condition share one text.
  if (codigo == errc::no_such_file_or_directory) return "arquivo ou pasta não encontrado";
  if (codigo == errc::permission_denied || codigo == errc::operation_not_permitted) {
    return "permissão negada";
  }
  if (codigo == errc::is_a_directory) return "é uma pasta";
  if (codigo == errc::not_a_directory) return "não é uma pasta";
  if (codigo == errc::no_space_on_device) return "não há espaço livre no dispositivo";
  if (codigo == errc::read_only_file_system) return "sistema de arquivos somente leitura";
  if (codigo == errc::io_error) return "erro de entrada/saída";
  // The pronoun stands for "a saída padrão". On POSIX this error arrives as a code because
  // console_posix.cpp ignores SIGPIPE.
  if (codigo == errc::broken_pipe) return "quem a lia já a fechou";
  if (codigo == errc::not_enough_memory) return "memória insuficiente";
  if (codigo == errc::file_too_large) return "o arquivo passaria do tamanho máximo permitido";
  return sistema::texto_erro_sistema(codigo);
}

// The digit count is a minimum, not a limit: 0xA with 4 gives 000A, and 0x1F600 with 4 gives
// 1F600.
std::string hex(unsigned valor, int digitos) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digitos, valor);
  return b;
}

std::string bytes_hex(const std::string& bytes) {
  std::string r;
  for (const char c : bytes) {
    if (!r.empty()) r += ' ';
    // Without the cast, a signed char holding C3 would widen to FFFFFFC3.
    r += hex(static_cast<unsigned char>(c), 2);
  }
  return r;
}

// Expects a real code point, since surrogates and values above U+10FFFF are not checked. For
// U+20AC the three-byte branch gives E2 82 AC.
std::string em_utf8(char32_t cp) {
  std::string r;
  if (cp < 0x80) {
    r += static_cast<char>(cp);
  } else if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (cp >> 18));
    r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return r;
}

// Se o caractere, mostrado sozinho num terminal, aparece como algo visível:
// não os de controle, os invisíveis de formatação e espaço, nem os que não
// são caracteres.
bool imprimivel(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD) return false;
  if (cp >= 0x2000 && cp <= 0x200F) return false;
  // Line separators and direction controls fall here; shown raw, they could break or reorder the
  // rest of the message.
  if (cp >= 0x2028 && cp <= 0x202F) return false;
  if (cp >= 0x205F && cp <= 0x206F) return false;
  if (cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF)) return false;
  // The mask ignores the plane, so it catches the last two codes of each one: 0x1FFFE and 0x1FFFF
  // both reduce to 0xFFFE.
  if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return false;
  if (cp >= 0xE0000) return false;  // marcas e uso privado suplementar
  return true;
}

std::string onde(const utf8::posicao& p) {
  return "linha " + std::to_string(p.linha) + ", coluna " + std::to_string(p.coluna);
}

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
    // The path is left out: console.cpp throws this failure with an empty one.
    case operacao::escrever_saida_padrao:
      return "não foi possível escrever na saída padrão";
  }
  // Reached only by a value outside the cases above. With no default in the switch, a compiler can
  // warn about an operation that was not given its text.
  return "falha em " + caminho;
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

// std::visit needs a call that accepts each alternative of the detail, so a new kind of failure
// does not compile until it is handled here. The path is held by reference and must outlive the
// visit.
struct redator {
  const std::string& caminho;

  std::string operator()(const erro_sistema& e) const {
    std::string r = o_que_falhou(e.passo, caminho) + ": " + motivo(e.codigo);
    // The fate of the incomplete file is mentioned only when a write was cut short; otherwise the
    // removal flag is not consulted.
    if (e.escrita_interrompida) {
      r += e.incompleto_removido ? "; o arquivo incompleto foi removido"
                                 : "; não foi possível remover o arquivo incompleto";
    }
    return r;
  }

  std::string operator()(const erro_utf8& e) const {
    return caminho + " não é UTF-8 válido: " + descrever_utf8(e) + " (" + onde(e.onde) + ", byte " +
           std::to_string(e.deslocamento) + " do arquivo)";
  }

  std::string operator()(const erro_sem_equivalente& e) const {
    const std::string pagina = "na página de código " + std::to_string(e.pagina);
    if (e.ponto_codigo == 0xFEFF && e.onde.linha == 1 && e.onde.coluna == 1) {
      return "não foi possível gravar " + caminho +
             ": o texto começa com uma marca de ordem de bytes (BOM, U+FEFF), "
             "que não tem equivalente " +
             pagina + "; nada foi gravado";
    }
    std::string caractere = "U+" + hex(static_cast<unsigned>(e.ponto_codigo), 4);
    // U+2192 becomes "U+2192 (→)", while U+200B stays as the bare code, since empty-looking
    // parentheses would tell the reader nothing.
    if (imprimivel(e.ponto_codigo)) caractere += " (" + em_utf8(e.ponto_codigo) + ")";
    return "não foi possível gravar " + caminho + ": o caractere " + caractere + " (" +
           onde(e.onde) + ") não tem equivalente " + pagina + "; nada foi gravado";
  }

  std::string operator()(const erro_mesmo_arquivo& e) const {
    // A filled-in entrada names the input file that the output path reaches; an empty one means
    // the path is the very input being converted.
    if (!e.entrada.empty()) {
      return "não foi possível gravar " + caminho + ": leva, por um link, ao arquivo de entrada " +
             sistema::texto_caminho(e.entrada) + "; a entrada não foi alterada";
    }
    return "não foi possível gravar " + caminho +
           ": é o próprio arquivo de entrada (a pasta de saída leva à de entrada por "
           "um link); a entrada não foi alterada";
  }

  std::string operator()(const erro_nao_regular&) const {
    return "não foi possível ler " + caminho + ": não é um arquivo regular";
  }

  std::string operator()(const erro_mudou_na_leitura&) const {
    return "não foi possível ler " + caminho +
           ": o arquivo mudou de tamanho enquanto era lido (outro programa ainda escreve nele?)";
  }

  std::string operator()(const erro_saidas_iguais& e) const {
    return "não foi possível gravar " + caminho + ": a pasta de saída não distingue maiúsculas " +
           "de minúsculas, e " + sistema::texto_caminho(e.outra_entrada) +
           " já foi convertido nesse mesmo caminho; nada foi gravado";
  }
};

}  // namespace

std::string descrever(const falha& f) {
  // A named local, because redator keeps only a reference to it.
  const std::string caminho = sistema::texto_caminho(f.caminho());
  return prefixo + std::visit(redator{caminho}, f.detalhe());
}

std::string descrever_inesperada(const char* o_que) {
  // The explicit string is needed because two C strings cannot be added; in descrever, the visit
  // already yields a std::string.
  return std::string(prefixo) + "falha inesperada: " + o_que;
}

}  // namespace diagnostico
