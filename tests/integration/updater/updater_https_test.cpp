// The updater against a real HTTPS server on 127.0.0.1: a test CA and server
// certificate made by openssl, packages signed by the minisign program, and
// the installed program file checked byte for byte after every refusal.

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "base/files.h"
#include "platform/updater/base64.h"
#include "platform/updater/updater.h"

namespace wispane {
namespace {
namespace fs = std::filesystem;

// Folder made by mkdtemp that holds the keys, certificates, tools.log, the server root and one
// install folder per test; TearDownTestSuite removes all of it.
fs::path g_dir;      // everything the suite makes
// Passed to the server as --root; every endpoint and package URL is a path under it.
fs::path g_root;     // what the server serves
// Stays -1 until start_server forks, so TearDownTestSuite signals only a real child.
pid_t g_server = -1;
// Read from the server's first output line; base_url builds every URL from it.
int g_port = 0;

// Runs a shell command with both output streams appended to tools.log and stdin taken from
// /dev/null; a non-zero result fails the test and prints the command with the whole log so far.
// The ASSERT only leaves run itself, so the caller carries on.
void run(const std::string& command) {
  std::string logged = command + " >>" + (g_dir / "tools.log").string() + " 2>&1 </dev/null";
  int status = std::system(logged.c_str());
  ASSERT_EQ(status, 0) << command << "\n" << read_file(g_dir / "tools.log").value_or("");
}

void write(const fs::path& path, const std::string& content) { ASSERT_TRUE(write_file_atomic(path, content)) << path; }

// An unreadable file reads as "<unreadable>", so comparisons fail with visible text instead of
// throwing.
std::string read(const fs::path& path) { return read_file(path).value_or("<unreadable>"); }

std::string base_url() { return "https://127.0.0.1:" + std::to_string(g_port) + "/"; }

// A package that is a few hundred KiB, so that a truncated download is clearly
// shorter than the real one.
std::string make_package(char seed) {
  std::string bytes;
  unsigned state = static_cast<unsigned char>(seed);
  // Same seed, same bytes: 300 * 1024 = 307200 bytes, each taken from bits 16 to 23 of the
  // unsigned state, whose arithmetic wraps modulo 2^32.
  for (int i = 0; i < 300 * 1024; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(state >> 16));
  }
  return bytes;
}

void start_server() {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  g_server = ::fork();
  ASSERT_GE(g_server, 0);
  // In the child, the pipe's write end becomes stdout and both pipe ends are closed. If execlp
  // fails, _exit(127) stops the child from running the rest of the test.
  if (g_server == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // The strings are named locals so that their c_str pointers stay valid through the execlp
    // call.
    std::string root = g_root.string(), cert = (g_dir / "server.pem").string(), key = (g_dir / "server.key").string();
    ::execlp("python3", "python3", WISPANE_UPDATER_SERVER, "--root", root.c_str(), "--cert", cert.c_str(), "--key",
             key.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // Reads until a newline has arrived. Each poll waits up to 20 seconds, and a time-out or poll
  // error ends the loop with whatever partial text was read.
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20'000) == 1) {
    char buffer[64];
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    // A read of 0 means the child closed stdout, for example when exec failed. The parent closed
    // its own write end, so this can happen.
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  ASSERT_TRUE(line.starts_with("PORT ")) << "server did not start: " << line;
  // For "PORT 43817\n", substr(5) gives "43817\n", and stoi stops at the newline, giving 43817.
  g_port = std::stoi(line.substr(5));
}

// The release description for a package under the server root.
std::string release(const std::string& version, const std::string& notes_field, const std::string& package,
                    const std::string& signature_file) {
  // Builds the JSON by concatenation without escaping, so no argument may contain a quote.
  // notes_field is either empty or a member with a leading comma, such as ,"notes":"x". The
  // signature value is the whole minisig file, base64-encoded.
  return R"({"version":")" + version + "\"" + notes_field + R"(,"pub_date":"2026-12-01T08:00:00Z",)" +
         R"("platforms":{"linux-x86_64":{"url":")" + base_url() + package + R"(","signature":")" +
         base64_encode(read(g_root / signature_file)) + R"("}}})";
}

// The suite-wide setup makes the certificates, keys, packages and server once. Each test then gets
// a fresh install folder and trusts the test CA.
class UpdaterHttps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Only 127.0.0.1 is reached, never through a proxy of the environment.
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(proxy);
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder's path.
    char pattern[] = "/tmp/wispane-updater-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    g_dir = pattern;
    g_root = g_dir / "www";
    fs::create_directories(g_root);
    const std::string d = g_dir.string() + "/";

    // A test CA, a server certificate for 127.0.0.1 signed by it, and an
    // unrelated CA that must not be trusted for that server.
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    write(g_dir / "server.ext",
          "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
          "extendedKeyUsage=serverAuth\n");
    // Both CAs are self-signed and valid for two days. Only "ca" signs the server certificate;
    // "other-ca" serves as a wrong trust root.
    for (const char* ca : {"ca", "other-ca"}) {
      run("openssl req -x509 " + ec + " -keyout " + d + ca + ".key -out " + d + ca + ".pem -days 2 -subj /CN=" + ca +
          " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    }
    run("openssl req " + ec + " -keyout " + d + "server.key -out " + d + "server.csr -subj /CN=127.0.0.1");
    run("openssl x509 -req -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d + "ca.key -CAcreateserial -out " +
        d + "server.pem -days 2 -extfile " + d + "server.ext");

    // Two minisign key pairs without password, and the packages they sign.
    for (const char* k : {"key", "other"}) run("minisign -G -W -p " + d + k + ".pub -s " + d + k + ".sec");
    const std::string w = g_root.string() + "/";
    write(g_root / "pkg.bin", make_package('a'));
    // Three signatures of the same package: default, legacy format (-l), and one made with the
    // other key, which the updater is never given.
    run("minisign -S -s " + d + "key.sec -m " + w + "pkg.bin -x " + w + "pkg.bin.minisig");
    run("minisign -S -l -s " + d + "key.sec -m " + w + "pkg.bin -x " + w + "pkg.bin.legacy.minisig");
    run("minisign -S -s " + d + "other.sec -m " + w + "pkg.bin -x " + w + "pkg.bin.other.minisig");
    std::string tampered = read(g_root / "pkg.bin");
    // Flips one bit of byte 153600 (307200 / 2): the size is unchanged, but the minisig signature
    // no longer matches.
    tampered[tampered.size() / 2] ^= 0x40;
    write(g_root / "pkg-tampered.bin", tampered);

    // Must come before release(), which needs g_port through base_url.
    start_server();
    // Measured against current_version 0.1.7: 0.2.0 and 0.1.8 are higher, 0.1.7 is equal and 0.1.6
    // is lower.
    write(g_root / "newer.json", release("0.2.0", R"(,"notes":"新功能")", "pkg.bin", "pkg.bin.minisig"));
    write(g_root / "no-notes.json", release("0.1.8", "", "pkg.bin", "pkg.bin.minisig"));
    write(g_root / "same.json", release("0.1.7", R"(,"notes":"x")", "pkg.bin", "pkg.bin.minisig"));
    write(g_root / "older.json", release("0.1.6", R"(,"notes":"x")", "pkg.bin", "pkg.bin.minisig"));
    write(g_root / "garbage.json", "<html>not json</html>");
  }

  // SIGTERM, then waitpid to reap the child before the folder it serves is deleted.
  static void TearDownTestSuite() {
    if (g_server > 0) {
      ::kill(g_server, SIGTERM);
      ::waitpid(g_server, nullptr, 0);
    }
    fs::remove_all(g_dir);
  }

  // Set on every test because RefusesAServerItDoesNotTrust changes or unsets the variable.
  void SetUp() override {
    ::setenv("SSL_CERT_FILE", (g_dir / "ca.pem").c_str(), 1);
    // m_serial is shared by all fixture instances, giving install-0, install-1 and so on, so no
    // test sees another test's files.
    m_install = g_dir / ("install-" + std::to_string(m_serial++));
    fs::create_directories(m_install);
    m_program = m_install / "wispane";
    write(m_program, m_old_program);
    // A distinctive mode that expect_program_untouched and the install test check was kept.
    fs::permissions(m_program, fs::perms(0751));
  }

  UpdaterSettings settings() {
    UpdaterSettings s{.current_version = "0.1.7"};
    s.install_target = m_program;
    return s;
  }

  // Returns the error instead of failing, for callers that expect a refusal. TRY returns early if
  // set_endpoints rejects the list.
  Result<std::unique_ptr<Updater>> build(std::vector<std::string> endpoints, UpdaterSettings s) {
    auto builder = make_updater_facility(std::move(s))->builder();
    TRY(builder->set_endpoints(std::move(endpoints)));
    // Only key.pub is trusted, so the signature made with other.sec must be refused.
    builder->set_pubkey(read(g_dir / "key.pub"));
    return builder->build();
  }

  // For cases where building must succeed: a failure is recorded and nullptr is returned.
  std::unique_ptr<Updater> updater(std::vector<std::string> endpoints, UpdaterSettings s) {
    auto built = build(std::move(endpoints), std::move(s));
    EXPECT_TRUE(built) << built.error();
    return built ? std::move(*built) : nullptr;
  }
  std::unique_ptr<Updater> updater(std::vector<std::string> endpoints) { return updater(std::move(endpoints), settings()); }

  // Same bytes, same mode, and exactly one entry in the folder, so no temporary or partial file
  // was left beside the program.
  void expect_program_untouched() {
    EXPECT_EQ(read(m_program), m_old_program);
    EXPECT_EQ(fs::status(m_program).permissions(), fs::perms(0751));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_install), {}), 1) << "something was left beside the program";
  }

  static inline int m_serial = 0;
  std::string m_old_program = "#!/bin/sh\necho old\n";
  fs::path m_install;
  fs::path m_program;
};

TEST_F(UpdaterHttps, ChecksTheEndpointAndOffersOnlyHigherVersions) {
  struct Case {
    std::vector<std::string> paths;
    std::optional<std::string> version;  // offered version; none: nothing offered
    std::optional<std::string> notes;
  } cases[] = {
      {{"newer.json"}, "0.2.0", "新功能"},
      {{"no-notes.json"}, "0.1.8", std::nullopt},
      {{"same.json"}, std::nullopt, std::nullopt},
      {{"older.json"}, std::nullopt, std::nullopt},
      {{"status/204"}, std::nullopt, std::nullopt},
      // An endpoint that fails makes way for the next one.
      {{"status/500", "newer.json"}, "0.2.0", "新功能"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> endpoints;
    for (const auto& path : c.paths) endpoints.push_back(base_url() + path);
    // A fresh updater for each case. check yields a Result wrapping an optional offer: an error
    // fails, and an empty optional means nothing higher is offered.
    auto answer = updater(endpoints)->check();
    ASSERT_TRUE(answer) << c.paths[0] << ": " << answer.error();
    ASSERT_EQ(answer->has_value(), c.version.has_value()) << c.paths[0];
    if (*answer) {
      EXPECT_EQ((*answer)->version, *c.version);
      EXPECT_EQ((*answer)->notes, c.notes);
      // The URL comes from the release's linux-x86_64 entry.
      EXPECT_EQ((*answer)->url, base_url() + "pkg.bin");
    }
  }
}

TEST_F(UpdaterHttps, ReportsHttpErrorsBadAnswersAndPlainHttp) {
  struct Case {
    std::string path;
    std::string error_start;
  } cases[] = {
      {"status/500", "更新服务器返回 HTTP 500"},
      {"status/404", "更新服务器返回 HTTP 404"},
      {"garbage.json", "更新描述不是有效的 JSON 对象"},
      {"redirect-http/newer.json", "只允许 HTTPS 连接："},
  };
  for (const Case& c : cases) {
    // Each case must fail at check, and the error must begin with the expected text.
    auto answer = updater({base_url() + c.path})->check();
    ASSERT_FALSE(answer) << c.path;
    EXPECT_TRUE(answer.error().starts_with(c.error_start)) << c.path << ": " << answer.error();
  }

  // A server that stops answering half-way is given up after the time-out.
  UpdaterSettings s = settings();
  // The "stall" route stops answering, so the 500 ms check_timeout must end the request.
  s.check_timeout = std::chrono::milliseconds(500);
  auto stalled = updater({base_url() + "stall"}, s)->check();
  ASSERT_FALSE(stalled);
  EXPECT_TRUE(stalled.error().starts_with("网络请求超时：")) << stalled.error();

  // A plain-http endpoint is refused by build itself, before any request is made.
  auto refused = build({"http://127.0.0.1:" + std::to_string(g_port) + "/newer.json"}, settings());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("更新地址必须是 HTTPS 网址：")) << refused.error();
}

TEST_F(UpdaterHttps, RefusesAServerItDoesNotTrust) {
  struct Case {
    const char* roots;  // file under the suite folder; null: the system's roots
    std::string url;
  } cases[] = {
      {"other-ca.pem", base_url() + "newer.json"},
      {nullptr, base_url() + "newer.json"},
      // Trusted CA, but the certificate names 127.0.0.1 only.
      {"ca.pem", "https://localhost:" + std::to_string(g_port) + "/newer.json"},
  };
  for (const Case& c : cases) {
    // The variable picks the trust roots for the updater made next; with it unset, the test CA is
    // not among them.
    if (c.roots) {
      ::setenv("SSL_CERT_FILE", (g_dir / c.roots).c_str(), 1);
    } else {
      ::unsetenv("SSL_CERT_FILE");
    }
    auto answer = updater({c.url})->check();
    ASSERT_FALSE(answer) << c.url;
    EXPECT_TRUE(answer.error().starts_with("TLS 连接失败：")) << answer.error();
  }
}

TEST_F(UpdaterHttps, InstallsAPackageSignedByTheMinisignProgram) {
  for (const char* endpoint : {"newer.json", "legacy.json"}) {
    if (std::string(endpoint) == "legacy.json")
      write(g_root / "legacy.json", release("0.2.0", "", "pkg.bin", "pkg.bin.legacy.minisig"));
    // Restores the old program, because the previous iteration replaced it.
    write(m_program, m_old_program);
    fs::permissions(m_program, fs::perms(0751));
    auto u = updater({base_url() + endpoint});
    auto offered = u->check();
    // Needs both a successful check and an actual offer.
    ASSERT_TRUE(offered && *offered) << endpoint;
    Status installed = u->download_and_install(**offered);
    ASSERT_TRUE(installed) << endpoint << ": " << installed.error();
    // EXPECT_TRUE on == keeps a failure from printing two 300 KiB strings.
    EXPECT_TRUE(read(m_program) == read(g_root / "pkg.bin")) << endpoint;
    EXPECT_EQ(fs::status(m_program).permissions(), fs::perms(0751));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_install), {}), 1);
  }
}

TEST_F(UpdaterHttps, RefusesBadPackagesAndLeavesTheProgramUntouched) {
  // For example "307200"; the limit becomes 307199, one byte too few for the package.
  std::string size = std::to_string(read(g_root / "pkg.bin").size());
  struct Case {
    const char* name;
    std::string package;    // path under the server
    const char* signature;  // file under the server root
    // Optional hook that tightens the settings for a single case.
    std::function<void(UpdaterSettings&)> adjust;
    std::string error_start;
  } cases[] = {
      {"tampered", "pkg-tampered.bin", "pkg.bin.minisig", nullptr, "安装包签名无效"},
      {"other key", "pkg.bin", "pkg.bin.other.minisig", nullptr, "签名所用的密钥与配置的公钥不符"},
      {"truncated", "truncated/pkg.bin", "pkg.bin.minisig", nullptr, "下载不完整："},
      {"oversized", "pkg.bin", "pkg.bin.minisig",
       [&](UpdaterSettings& s) { s.max_package_bytes = std::stoull(size) - 1; }, "下载内容超过大小上限"},
      {"oversized chunked", "chunked/pkg.bin", "pkg.bin.minisig",
       [&](UpdaterSettings& s) { s.max_package_bytes = std::stoull(size) - 1; }, "下载内容超过大小上限"},
      {"missing", "nothing.bin", "pkg.bin.minisig", nullptr, "更新服务器返回 HTTP 404"},
      {"server error", "status/500", "pkg.bin.minisig", nullptr, "更新服务器返回 HTTP 500"},
      {"plain http", "redirect-http/pkg.bin", "pkg.bin.minisig", nullptr, "只允许 HTTPS 连接："},
  };
  for (const Case& c : cases) {
    UpdaterSettings s = settings();
    if (c.adjust) c.adjust(s);
    // A hand-made offer lets any package path and signature file reach download_and_install
    // without check; the endpoint list is needed only to build the updater.
    OfferedUpdate offered{"0.2.0", std::nullopt, std::nullopt, base_url() + c.package,
                          base64_encode(read(g_root / c.signature))};
    Status installed = updater({base_url() + "newer.json"}, s)->download_and_install(offered);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_TRUE(installed.error().starts_with(c.error_start)) << c.name << ": " << installed.error();
    // Checked after every refusal, so a single bad case cannot hide behind a later one.
    expect_program_untouched();
  }

  // The chunked route itself delivers the whole package when it fits.
  OfferedUpdate chunked{"0.2.0", std::nullopt, std::nullopt, base_url() + "chunked/pkg.bin",
                        read(g_root / "pkg.bin.minisig")};
  // Confirms that the chunked route itself works, so its oversized refusal above comes from the
  // size limit.
  ASSERT_TRUE(updater({base_url() + "newer.json"})->download_and_install(chunked));
  EXPECT_TRUE(read(m_program) == read(g_root / "pkg.bin"));
}

TEST_F(UpdaterHttps, RefusesAPlainHttpPackageAndAnInstallLocationItCannotWrite) {
  OfferedUpdate plain{"0.2.0", std::nullopt, std::nullopt, "http://127.0.0.1:" + std::to_string(g_port) + "/pkg.bin",
                      read(g_root / "pkg.bin.minisig")};
  // A package URL using http is refused before anything is written.
  Status installed = updater({base_url() + "newer.json"})->download_and_install(plain);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "安装包地址必须使用 HTTPS");
  expect_program_untouched();

  // /proc takes no new files, even from root: the verified package cannot be
  // written beside the program.
  UpdaterSettings s = settings();
  // The verified package would be written in /proc beside the target, which takes no new files.
  s.install_target = "/proc/version";
  // Compared afterwards to show the target is unchanged.
  std::string before = read("/proc/version");
  OfferedUpdate good{"0.2.0", std::nullopt, std::nullopt, base_url() + "pkg.bin", read(g_root / "pkg.bin.minisig")};
  installed = updater({base_url() + "newer.json"}, s)->download_and_install(good);
  ASSERT_FALSE(installed);
  // The error names the folder that could not be written.
  EXPECT_TRUE(installed.error().starts_with("无法写入安装位置 /proc：")) << installed.error();
  EXPECT_EQ(read("/proc/version"), before);
}

}  // namespace
}  // namespace wispane
