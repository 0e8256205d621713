// The signature of a benchmark's USERS.TVO, made and checked as the compile
// and the site make and check it:
//
//   signed_file sign TVO SIG TABLE     a new key pair; TVO signed into SIG
//                                      (sequence 1), the SIGNER line
//                                      appended to the key table TABLE
//   signed_file verify TVO SIG TABLE   the site's check of the pair against
//                                      TABLE's SIGNER line; exit 0 when it
//                                      verifies

#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <string>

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
  if (argc != 5) return Fail("usage: signed_file sign|verify TVO SIG TABLE");
  const std::string command = argv[1];
  if (command == "sign") return Sign(argv[2], argv[3], argv[4]);
  if (command == "verify") return Verify(argv[2], argv[3], argv[4]);
  return Fail("usage: signed_file sign|verify TVO SIG TABLE");
}
