#pragma once
// Text of other encodings, through the C library's iconv: what a CSV export
// from another program holds (Latin-1, Windows-1252, code page 437) read as
// UTF-8, and letters code page 437 lacks given their nearest form in it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `text` in the encoding iconv knows by `encoding` ("CP437", "ISO-8859-1",
// "CP1252"), as UTF-8. Nothing, with the offset of the first byte that is no
// character of it in `badAt`, when there is one.
std::optional<std::string> Utf8From(std::string_view text, const char* encoding,
                                    std::size_t& badAt);

// UTF-8 text in code page 437 bytes, each letter without a code page 437
// form by iconv's transliteration ("Ø" as "O", "Ł" as "L"). Nothing when a
// letter has no such form either.
std::optional<std::string> TransliteratedCp437(std::string_view utf8);

}  // namespace platform
