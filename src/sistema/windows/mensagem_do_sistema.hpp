// O texto que o Windows tem para um dos seus códigos de erro, como ele o dá
// (FormatMessageW); o que fazer com ele é das mensagens
// (mensagens/windows/motivos.cpp).
#pragma once

#include <string>

namespace sistema {

// O texto do código no idioma pedido (0: o do sistema), com a pontuação e os
// fins de linha que o sistema põe; vazio se ele não tem.
std::wstring mensagem_do_sistema(unsigned long codigo, unsigned long idioma);

}  // namespace sistema
