// The signature of a benchmark's USERS.TVO, made and checked as the compile
// and the site make and check it:
//
//   signed_file sign TVO SIG TABLE     a new key pair; TVO signed into SIG
//                                      (sequence 1), the SIGNER line
//                                      appended to the key table TABLE
//   signed_file pair TVO SIG TVO2 SIG2 TABLE
//                                      TVO2 a compile of TVO's size with other
//                                      securities; both signed by one new key
//                                      (sequences 1 and 2), its SIGNER line
//                                      appended to TABLE
//   signed_file verify TVO SIG TABLE   the site's check of the pair against
//                                      TABLE's SIGNER line; exit 0 when it
//                                      verifies

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "formats/signature_file.h"
#include "kit/site_keys.h"
#include "platform/record_file.h"
#include "platform/signature.h"

namespace {

int Fail(const std::string& what) {
  (void)std::fprintf(stderr, "signed_file: %s\n", what.c_str());
  return 1;
}

bool Open(platform::RecordFile& file, const std::string& path) {
  file.Assign(path);
  return file.Reset(1, platform::FileAccess::kReadOnly);
}

int Sign(const std::string& tvo, const std::string& sig, const std::string& table) {
  const std::optional<platform::KeyPair> pair = platform::NewKeyPair();
  platform::RecordFile file;
  if (!pair || !Open(file, tvo)) return Fail("cannot sign " + tvo);
  const formats::SignatureFile signature = formats::SignCompiledFile(file, 1, pair->secretKey);
  std::ofstream(sig, std::ios::binary) << formats::SignatureFileText(signature);
  std::ofstream(table, std::ios::binary | std::ios::app)
      << "SIGNER=" << platform::ToBase64(pair->publicKey) << "\r\n";
  return 0;
}

// A second genuine compile of the same size: the security of every seventh
// user changed where it lies, then both signed by one new key (sequences 1
// and 2), its SIGNER line appended to TABLE.
int Pair(const std::string& tvo, const std::string& sig, const std::string& tvo2,
         const std::string& sig2, const std::string& table) {
  std::ifstream in(tvo, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  const auto skipPacket = [&](std::size_t fixed) {
    const auto texts = static_cast<unsigned char>(bytes[at++]);
    for (unsigned t = 0; t < texts; ++t) at += 1 + static_cast<unsigned char>(bytes[at]);
    at += fixed;
  };
  for (int header = 0; header < 3; ++header) skipPacket(0);
  for (std::size_t user = 0; at < bytes.size(); ++user) {
    skipPacket(11);
    if (user % 7 == 0) bytes[at - 11 + 4] = static_cast<char>(bytes[at - 11 + 4] ^ 0x05);
  }
  std::ofstream(tvo2, std::ios::binary) << bytes;
  const std::optional<platform::KeyPair> pair = platform::NewKeyPair();
  if (!pair) return Fail("no key pair");
  int sequence = 1;
  for (const auto& [file, signatureFile] : {std::pair{tvo, sig}, std::pair{tvo2, sig2}}) {
    platform::RecordFile compiled;
    if (!Open(compiled, file)) return Fail("cannot sign " + file);
    const formats::SignatureFile signature =
        formats::SignCompiledFile(compiled, sequence++, pair->secretKey);
    std::ofstream(signatureFile, std::ios::binary) << formats::SignatureFileText(signature);
  }
  std::ofstream(table, std::ios::binary | std::ios::app)
      << "SIGNER=" << platform::ToBase64(pair->publicKey) << "\r\n";
  return 0;
}

int Verify(const std::string& tvo, const std::string& sig, const std::string& table) {
  std::string error;
  const std::optional<kit::SiteKeys> keys = kit::LoadSiteKeys(table, error);
  if (!keys || !keys->signer) return Fail(error.empty() ? table + " has no SIGNER line" : error);
  formats::SignatureFile signature;
  if (formats::ReadSignatureFile(sig, signature) != formats::SignatureRead::kRead) {
    return Fail(sig + " cannot be read");
  }
  platform::RecordFile file;
  if (!Open(file, tvo)) return Fail("cannot open " + tvo);
  if (!formats::VerifyCompiledFile(file, signature, *keys->signer)) {
    return Fail(tvo + " does not verify");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "pair") {
    return Pair(argv[2], argv[3], argv[4], argv[5], argv[6]);
  }
  if (argc != 5) return Fail("usage: signed_file sign|verify TVO SIG TABLE");
  const std::string command = argv[1];
  if (command == "sign") return Sign(argv[2], argv[3], argv[4]);
  if (command == "verify") return Verify(argv[2], argv[3], argv[4]);
  return Fail("usage: signed_file sign|verify TVO SIG TABLE");
}
