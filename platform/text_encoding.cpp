#include "platform/text_encoding.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// One conversion descriptor, closed however the conversion ends.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Open()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's mark for failure, never followed
  bool Open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // False with `badAt` at the input that could not be converted.
  bool Convert(std::string_view text, std::string& out, std::size_t& badAt) {
    std::string input(text);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string buffer(std::max<std::size_t>(64, input.size() * 4), '\0');
    while (inLeft > 0) {
      char* outAt = buffer.data();
      std::size_t outLeft = buffer.size();
      const std::size_t result = iconv(cd_, &in, &inLeft, &outAt, &outLeft);
      out.append(buffer.data(), static_cast<std::size_t>(outAt - buffer.data()));
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      badAt = static_cast<std::size_t>(in - input.data());
      return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// iconv's transliteration follows LC_CTYPE, and the C locale a program
// starts in has none; C.UTF-8 has the common Latin letters. Set for this
// thread only while it is needed.
class TransliterationLocale {
 public:
  TransliterationLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    if (locale_ != nullptr) previous_ = uselocale(locale_);
  }
  ~TransliterationLocale() {
    if (locale_ == nullptr) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  TransliterationLocale(const TransliterationLocale&) = delete;
  TransliterationLocale& operator=(const TransliterationLocale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = nullptr;
};

}  // namespace

std::optional<std::string> Utf8From(std::string_view text, const char* encoding,
                                    std::size_t& badAt) {
  Converter converter("UTF-8", encoding);
  if (!converter.Open()) {
    badAt = 0;
    return std::nullopt;
  }
  std::string out;
  if (!converter.Convert(text, out, badAt)) return std::nullopt;
  return out;
}

std::optional<std::string> TransliteratedCp437(std::string_view utf8) {
  const TransliterationLocale locale;
  Converter converter("CP437//TRANSLIT", "UTF-8");
  if (!converter.Open()) return std::nullopt;
  std::string out;
  std::size_t badAt = 0;
  if (!converter.Convert(utf8, out, badAt)) return std::nullopt;
  // A letter without any nearer form comes out as "?".
  if (std::count(out.begin(), out.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
    return std::nullopt;
  }
  return out;
}

}  // namespace platform
