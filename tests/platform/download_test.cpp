/*
 * Downloads from file URLs and from a small web server on the loopback address, and checks what
 * ends up on disk. Success must give the exact bytes. A refused scheme, a missing source, a
 * cancelled transfer, an exceeded size limit or an HTTP error must raise IOError, and for most of
 * these the target file must not exist afterwards.
 */
#include <gtest/gtest.h>

#include "platform/download.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "test_env.h"

using namespace platform;

TEST(Download, FileUrlWithProgressAndRefusedSchemes) {
  testenv::TempDir dir;
  std::string payload(200000, 'x');
  testenv::WriteFile(dir / "source.bin", payload);
  uint64_t lastReceived = 0;
  // The callback's return value steers the transfer: true goes on, false cancels it, as the later
  // case with "c.bin" shows. The last report must give the full 200000 bytes.
  DownloadToFile("file://" + (dir / "source.bin").string(), dir / "copy.bin", [&](uint64_t received, uint64_t) {
    lastReceived = received;
    return true;
  });
  EXPECT_EQ(testenv::ReadFile(dir / "copy.bin"), payload);
  EXPECT_EQ(lastReceived, payload.size());

  EXPECT_FALSE(IsDownloadableUrl("ftp://example.org/a"));
  EXPECT_THROW(DownloadToFile("ftp://127.0.0.1/a", dir / "ftp.bin"), IOError);
  EXPECT_THROW(DownloadToFile("gopher://127.0.0.1/a", dir / "g.bin"), IOError);
  EXPECT_FALSE(FileExists(dir / "ftp.bin"));

  // A missing source and a cancelled transfer leave no file behind.
  EXPECT_THROW(DownloadToFile("file://" + (dir / "missing").string(), dir / "m.bin"), IOError);
  EXPECT_FALSE(FileExists(dir / "m.bin"));
  EXPECT_THROW(DownloadToFile("file://" + (dir / "source.bin").string(), dir / "c.bin",
                              [](uint64_t, uint64_t) { return false; }),
               IOError);
  EXPECT_FALSE(FileExists(dir / "c.bin"));

  DownloadOptions small;
  small.maxBytes = 1000;
  // The limit of 1000 bytes is below the 200000 of the source. The {} stands for no progress
  // callback.
  EXPECT_THROW(DownloadToFile("file://" + (dir / "source.bin").string(), dir / "big.bin", {}, small), IOError);
}

TEST(Download, HttpFromALocalServer) {
  ASSERT_TRUE(testenv::HaveTool("python3"));
  testenv::TempDir dir;
  testenv::WriteFile(dir / "www/news.xml", "<news/>");
  // A one-request server on a free loopback port; it writes the port before it serves.
  std::string script = (dir / "serve.py").string();
  // Port 0 lets the system choose a free port. The number goes to a ".part" file that is then
  // renamed, so once the port file exists its content is complete. The server answers two
  // requests, matching the two downloads below, and a further download would need another
  // handle_request.
  testenv::WriteFile(script,
                     "import http.server, functools, sys\n"
                     "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
                     "h.log_message = lambda *a: None\n"
                     "s = http.server.HTTPServer(('127.0.0.1', 0), h)\n"
                     "open(sys.argv[2] + '.part', 'w').write(str(s.server_address[1]))\n"
                     "import os; os.rename(sys.argv[2] + '.part', sys.argv[2])\n"
                     "s.handle_request(); s.handle_request()\n");
  std::string portFile = (dir / "port").string();
  ASSERT_TRUE(StartDetached({"timeout", "60", "python3", script, (dir / "www").string(), portFile}));
  // Waits up to 3000 * 5 ms = 15 seconds for the port file, as the server starts in a process of
  // its own.
  for (int i = 0; i < 3000 && !FileExists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string port = testenv::ReadFile(portFile);
  DownloadToFile("http://127.0.0.1:" + port + "/news.xml", dir / "news.xml");
  EXPECT_EQ(testenv::ReadFile(dir / "news.xml"), "<news/>");
  // The server's error page must not be saved as if it were the wanted file.
  EXPECT_THROW(DownloadToFile("http://127.0.0.1:" + port + "/missing.xml", dir / "m.xml"), IOError);
  EXPECT_FALSE(FileExists(dir / "m.xml"));
}
