// O errno da última chamada como error_code, para as primitivas do POSIX e
// do Linux.
#pragma once

#include <cerrno>
#include <system_error>

namespace sistema {

inline std::error_code erro_atual() { return {errno, std::generic_category()}; }

inline std::error_code resultado(int r) { return r == 0 ? std::error_code{} : erro_atual(); }

}  // namespace sistema
