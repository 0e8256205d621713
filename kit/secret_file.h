#pragma once
// The rules for a file that holds a secret, or that guards what a program
// trusts (the site key table, the signing key, a site's last sequence): a
// regular file (a link is judged by its target), that neither group nor
// others may read or write, owned by the user running the program or by
// root. Someone else who could write it could put his own secret there.

#include <string>
#include <string_view>

namespace kit {

enum class SecretFileCheck { kUsable, kMissing, kRefused };

// On kRefused `problem` says what is wrong and how to put it right, without
// the path in front; `notRegularFix` is the fix for a name that is not a
// regular file.
SecretFileCheck CheckSecretFile(const std::string& path, const std::string& notRegularFix,
                                std::string& problem);

// The refusal of a file that failed while it was read, for a DOS error code.
std::string ReadFailure(const std::string& path, int dosCode);

// Without blanks and tabs at either end, as the key lines are read.
std::string_view Trim(std::string_view s);

}  // namespace kit
