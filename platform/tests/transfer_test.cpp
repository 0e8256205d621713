// Transfers by URL: the byte cap to the byte, what is not there, schemes
// refused before and after a redirect, and the progress reported, over
// file:// and over a real nginx.

#include "platform/transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "temp_directory.h"
#include "test-support/web_server.h"

namespace platform {
namespace {

using testing::TempDirectory;

constexpr TransferLimits kQuick{400, 1500, 0, 0};

TEST(Transfer, ByteCapMissingFilesAndSchemes) {
  TempDirectory dir;
  const std::string content(1000, 'x');
  testsupport::WriteFileBytes(dir / "USERS.SIG", content);
  const std::string file = "file://" + dir / "USERS.SIG";
  struct Case {
    std::string url;
    std::size_t maxBytes;
    TransferStatus status;
  };
  const Case cases[] = {
      {file, 1000, TransferStatus::kFetched},
      {file, 1001, TransferStatus::kFetched},
      {file, 999, TransferStatus::kTooLarge},
      {file, 0, TransferStatus::kTooLarge},
      {"file://" + dir / "NONE", 1000, TransferStatus::kNotFound},
      {"ftp://127.0.0.1/USERS.SIG", 1000, TransferStatus::kRefused},
      {"scp://127.0.0.1/USERS.SIG", 1000, TransferStatus::kRefused},
      {dir / "USERS.SIG", 1000, TransferStatus::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " at most " + std::to_string(c.maxBytes));
    const TransferResult result = FetchUrl(c.url, c.maxBytes, kQuick);
    EXPECT_EQ(result.status, c.status) << result.reason;
    if (c.status == TransferStatus::kFetched) {
      EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), content);
    } else {
      EXPECT_TRUE(result.bytes.empty());
      EXPECT_FALSE(result.reason.empty() && c.status != TransferStatus::kNotFound);
    }
  }
}

// What the progress shown throws (a screen that cannot be written) ends the
// transfer and reaches the caller, never the library's C frames.
TEST(Transfer, ProgressThatThrowsEndsTheTransfer) {
  TempDirectory dir;
  testsupport::WriteFileBytes(dir / "USERS.SIG", std::string(5000, 'z'));
  EXPECT_THROW(FetchUrl("file://" + dir / "USERS.SIG", 5000, kQuick,
                        [](std::int64_t, std::int64_t) { throw std::runtime_error("screen"); }),
               std::runtime_error);
}

TEST(Transfer, ServerAnswersRedirectsAndProgress) {
  if (!testsupport::WebServer::Available()) {
    GTEST_SKIP() << testsupport::kNginxPath << " is missing: install nginx-light";
  }
  TempDirectory dir;
  std::filesystem::create_directories(dir / "www");
  const std::string content(70'000, 'y');
  testsupport::WriteFileBytes(dir / "www/USERS.SIG", content);
  testsupport::WebServer server(dir / "www", dir / "nginx");
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  std::int64_t last = -1;
  bool grew = true;
  const TransferResult fetched = FetchUrl(server.Url() + "/USERS.SIG", content.size(), kQuick,
                                          [&](std::int64_t received, std::int64_t /*total*/) {
                                            grew = grew && received >= last;
                                            last = received;
                                          });
  EXPECT_EQ(fetched.status, TransferStatus::kFetched) << fetched.reason;
  EXPECT_EQ(fetched.bytes.size(), content.size());
  EXPECT_TRUE(grew);
  EXPECT_EQ(last, static_cast<std::int64_t>(content.size()));

  // A page of the server's own is no file: the 404's page is longer than
  // the few bytes allowed, and still a 404.
  EXPECT_EQ(FetchUrl(server.Url() + "/NONE", 5, kQuick).status, TransferStatus::kNotFound);
  // An http URL that the server sends to a local file is never followed
  // there, though the file is there and small enough; nor to any scheme
  // but the one asked for.
  for (const char* path : {"/elsewhere/", "/ftp/", "/secure/"}) {
    SCOPED_TRACE(path);
    const TransferResult redirected = FetchUrl(server.Url() + path, 100'000, kQuick);
    EXPECT_EQ(redirected.status, TransferStatus::kRefused) << redirected.reason;
    EXPECT_TRUE(redirected.bytes.empty());
  }

  server.Stop();
  const TransferResult stopped =
      FetchUrl(server.Url() + "/USERS.SIG", content.size(), {400, 1500, 2, 10});
  EXPECT_EQ(stopped.status, TransferStatus::kFailed);
  EXPECT_FALSE(stopped.reason.empty());
}

}  // namespace
}  // namespace platform
