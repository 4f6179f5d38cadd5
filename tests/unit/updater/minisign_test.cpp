#include "platform/updater/minisign.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/files.h"
#include "platform/updater/base64.h"

namespace wispane {
namespace {

std::string fixture(const char* name) {
  auto text = read_file(std::string(WISPANE_TEST_DATA) + "/minisign/" + name);
  EXPECT_TRUE(text) << name;
  return text ? *text : std::string();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Flips one bit of the decoded bytes of a base64 line.
std::string flip_bit(const std::string& line, size_t byte) {
  std::string bytes = *base64_decode(line);
  bytes[byte] = static_cast<char>(bytes[byte] ^ 0x01);
  return base64_encode(bytes);
}

class Minisign : public ::testing::Test {
 protected:
  std::string package = fixture("package.bin");
  std::string prehashed = fixture("package.bin.minisig");
  std::string legacy = fixture("package.bin.legacy.minisig");
  MinisignPublicKey key = *parse_minisign_public_key(fixture("key.pub"));

  Status verify(const std::string& signature_text, const std::string& data) {
    auto signature = parse_minisign_signature(signature_text);
    if (!signature) return Error{signature.error()};
    return verify_minisign(key, *signature, data);
  }
};

TEST_F(Minisign, AcceptsBothFormsSignedByTheMinisignProgram) {
  auto hashed = parse_minisign_signature(prehashed);
  ASSERT_TRUE(hashed) << hashed.error();
  EXPECT_EQ(hashed->algorithm, MinisignAlgorithm::Prehashed);
  EXPECT_EQ(hashed->trusted_comment, "timestamp:1765000000\tfile:package.bin");
  EXPECT_TRUE(verify_minisign(key, *hashed, package));

  auto plain = parse_minisign_signature(legacy);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->algorithm, MinisignAlgorithm::Legacy);
  EXPECT_TRUE(verify_minisign(key, *plain, package));
}

TEST_F(Minisign, ReadsKeysAndSignaturesInEveryWrittenForm) {
  std::string key_file = fixture("key.pub");
  std::string key_line = lines_of(key_file)[1];
  for (const std::string& text : {key_file, key_line, "  " + key_line + "\r\n", base64_encode(key_file)}) {
    auto parsed = parse_minisign_public_key(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->key, key.key);
    EXPECT_EQ(parsed->key_id, key.key_id);
  }
  // A release description usually carries the signature file base64-encoded;
  // files written on Windows end their lines with CR LF.
  std::string crlf;
  for (const auto& line : lines_of(prehashed)) crlf += line + "\r\n";
  for (const std::string& text : {base64_encode(prehashed), crlf}) {
    EXPECT_TRUE(verify(text, package)) << text;
  }
}

TEST_F(Minisign, RefusesEveryChangeToTheDataSignatureOrComment) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>& lines, std::string& data)> change;
    const char* error;
  } cases[] = {
      {"data changed", [](auto&, std::string& data) { data[0] ^= 0x20; }, "安装包签名无效"},
      {"data truncated", [](auto&, std::string& data) { data.pop_back(); }, "安装包签名无效"},
      {"data extended", [](auto&, std::string& data) { data += "x"; }, "安装包签名无效"},
      {"signature bit", [](auto& lines, auto&) { lines[1] = flip_bit(lines[1], 40); }, "安装包签名无效"},
      {"key id", [](auto& lines, auto&) { lines[1] = flip_bit(lines[1], 3); }, "签名所用的密钥与配置的公钥不符"},
      {"trusted comment", [](auto& lines, auto&) { lines[2] += "!"; }, "签名的可信注释无效"},
      {"global signature", [](auto& lines, auto&) { lines[3] = flip_bit(lines[3], 10); }, "签名的可信注释无效"},
      {"algorithm", [](auto& lines, auto&) { lines[1] = flip_bit(lines[1], 1); }, "签名算法不受支持"},
      {"prehashed as legacy",
       [](auto& lines, auto&) {
         std::string bytes = *base64_decode(lines[1]);
         bytes[1] = 'd';
         lines[1] = base64_encode(bytes);
       },
       "安装包签名无效"},
      {"untrusted prefix", [](auto& lines, auto&) { lines[0] = "comment: x"; }, "签名格式无效"},
      {"trusted prefix", [](auto& lines, auto&) { lines[2] = "trusted comment:x"; }, "签名格式无效"},
      {"missing line", [](auto& lines, auto&) { lines.pop_back(); }, "签名格式无效"},
      {"short signature", [](auto& lines, auto&) { lines[1] = base64_encode(base64_decode(lines[1])->substr(0, 73)); },
       "签名格式无效"},
      {"not base64", [](auto& lines, auto&) { lines[3][5] = '*'; }, "签名格式无效"},
  };
  for (const Case& c : cases) {
    auto lines = lines_of(prehashed);
    std::string data = package;
    c.change(lines, data);
    Status result = verify(join_lines(lines), data);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

TEST_F(Minisign, RefusesASignatureByAnotherKey) {
  auto other = parse_minisign_public_key(fixture("other.pub"));
  ASSERT_TRUE(other);
  Status result = verify_minisign(*other, *parse_minisign_signature(prehashed), package);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "签名所用的密钥与配置的公钥不符");

  // The same key id with another key still fails on the signature itself.
  MinisignPublicKey forged = *other;
  forged.key_id = key.key_id;
  result = verify_minisign(forged, *parse_minisign_signature(prehashed), package);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "安装包签名无效");
}

TEST(MinisignKey, RefusesMalformedKeys) {
  std::string line = "RWQJjdm4CEqd2scGw956ejgyjmIFWihOQoevmpQp2i7Apc3txdBoH1Y3";
  std::string not_ed = base64_encode("XX" + base64_decode(line)->substr(2));
  for (const std::string& text : {std::string(), std::string(" \n"), line.substr(0, 52), line + "AAAA",
                                  std::string("untrusted comment: key only"), not_ed, std::string("not a key")}) {
    EXPECT_FALSE(parse_minisign_public_key(text)) << text;
  }
}

TEST(Base64, DecodesOnlyCanonicalPaddedText) {
  EXPECT_EQ(base64_decode(""), std::string());
  EXPECT_EQ(base64_decode("Zg=="), std::string("f"));
  EXPECT_EQ(base64_decode("Zm8="), std::string("fo"));
  EXPECT_EQ(base64_decode("Zm9v"), std::string("foo"));
  for (const char* text : {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zm-v"}) {
    EXPECT_FALSE(base64_decode(text)) << text;
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(base64_decode(base64_encode(all)), all);
}

}  // namespace
}  // namespace wispane
