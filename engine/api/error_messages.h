// The texts of the engine's error codes: every entry point returns 0 or one of these, and the
// application shows the text of GetErrorMessage (never for kErrCancelled).
#pragma once

#include <string>

#include "engine/util/error_codes.h"

// Never fails: codes without a text of their own give the internal-error text.
const char* GetErrorMessage(int code);
// The text of a code that reading the file at path gave. A file that could not be opened is
// "could not be found" only when nothing is there; one that is there but may not be read gives
// the reason instead, asked of the file system ("A required file could not be opened: Permission
// denied."). The caller names the file.
std::string FileErrorMessage(int code, const std::string& path);
