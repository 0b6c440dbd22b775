#pragma once

#include "platform/Types.hpp"

// The system's printer setting and printer device contexts.
namespace platform {

// Copies the entry `key` of `section` into buffer (at most size - 1 characters and a
// terminator), or `defaultText` when it is absent; gives the count. The entry "device" of
// "windows" is the default printer as "name,driver,port".
int GetProfileString(const char* section, const char* key, const char* defaultText, char* buffer, int size);

// A printer device context (device units 1/300 inch) for the named device, or nullptr.
HDC CreateDC(const char* driver, const char* device, const char* port, const void* initData);
// STARTDOC (input: the document name, count characters), NEWFRAME, ENDDOC; a result above
// 0 is success.
int Escape(HDC dc, int escape, int count, const char* input, void* output);
bool DeleteDC(HDC dc);

}  // namespace platform
