// As tabelas de codificação que o Windows dá a uma página de código de um e
// de dois bytes; expostas para que o teste sob o sistema as compare com o
// veredito dele.
#pragma once

#include <memory>

#include "texto/tabela_dois_bytes.hpp"
#include "texto/tabela_um_byte.hpp"

namespace pagina_codigo {

// A tabela da página, construída a partir do próprio sistema: cada um dos 256
// bytes por MultiByteToWideChar, mantido só onde WideCharToMultiByte com
// WC_NO_BEST_FIT_CHARS o devolve exatamente. Nada onde a página não é de um
// byte ou não tem o ASCII como ele é.
std::unique_ptr<tabela> tabela_do_sistema(unsigned pagina);

// A tabela de uma página de dois bytes, do mesmo modo: cada byte que não é
// inicial e cada par de inicial (GetCPInfo) e segundo byte por
// MultiByteToWideChar, mantido só onde WideCharToMultiByte com
// WC_NO_BEST_FIT_CHARS o devolve exatamente. Nada onde a página não é de
// dois bytes ou não tem o ASCII como ele é.
std::unique_ptr<tabela_dois_bytes> tabela_dois_bytes_do_sistema(unsigned pagina);

}  // namespace pagina_codigo
