// Um código de erro do Windows como error_code, escrito uma vez para todo o
// programa: os que têm um equivalente portátil que o programa examina (não
// existe, já existe, disco cheio) viram esse; os demais ficam como códigos do
// sistema, que a tabela de motivos põe em palavras.
#pragma once

#include <windows.h>

#include <system_error>

namespace sistema {

inline std::error_code erro_windows(DWORD erro) {
  switch (erro) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    default:
      return {static_cast<int>(erro), std::system_category()};
  }
}

inline std::error_code erro_atual() { return erro_windows(GetLastError()); }

}  // namespace sistema
