// A tabela de codificação que o Windows dá a uma página de código de um byte;
// exposta para que o teste sob o sistema a compare com o veredito dele.
#pragma once

#include <memory>

#include "texto/tabela_um_byte.hpp"

namespace pagina_codigo {

// A tabela da página, construída a partir do próprio sistema: cada um dos 256
// bytes por MultiByteToWideChar, mantido só onde WideCharToMultiByte com
// WC_NO_BEST_FIT_CHARS o devolve exatamente. Nada onde a página não é de um
// byte ou não tem o ASCII como ele é.
std::unique_ptr<tabela> tabela_do_sistema(unsigned pagina);

}  // namespace pagina_codigo
