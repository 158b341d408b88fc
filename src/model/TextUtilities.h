#pragma once
// Small text services the screens and the engine share: the date-time text of lists and dialogs, the
// file-name cleaner for names a user types and the ending of a sentence.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/DateTime.h"

namespace sonvarex {

// "%04d-%02d-%02d %02d:%02d:%02d" of the date-time as it holds it (no time-zone conversion).
std::string formatDateTime(const LocalDateTime& t);

// A name the file system accepts: no path separators, reserved characters, control characters, dot-only
// or reserved device names, no trailing dots or blanks, never empty ("record"), at most maxBytes bytes of
// UTF-8 cut on a character boundary (an extension is kept when the name has to be cut).
std::string sanitizeFileName(std::string_view name, std::size_t maxBytes = 255);

// The text without the ASCII blanks (space, tab, line breaks, form feed, vertical tab) at either end.
std::string_view trimmedText(std::string_view text);

// The text with the ASCII capitals made small; other bytes stay as they are.
std::string lowerAscii(std::string_view text);

// The text (trimmed) as one sentence: as it is when it ends with a full stop, question or exclamation mark of
// either script, else followed by fullStop ("." or "。"); the system's error texts come without one. Empty
// stays empty.
std::string asSentence(std::string_view text, std::string_view fullStop);

} // namespace sonvarex
