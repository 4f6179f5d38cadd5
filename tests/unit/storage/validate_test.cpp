#include <gtest/gtest.h>

#include "storage/validate.h"
#include "storage_test_support.h"

namespace wispane {
namespace {
using namespace wispane::testing;

struct Expect {
  std::string input;
  std::string answer;  // the stored form, or the error text
  bool passes;
};

void check(const std::vector<Expect>& cases, const std::function<Result<std::string>(std::string_view)>& f) {
  for (const auto& c : cases) {
    auto r = f(c.input);
    ASSERT_EQ(r.has_value(), c.passes) << c.input << " -> " << (r ? r.value() : r.error());
    EXPECT_EQ(r ? r.value() : r.error(), c.answer) << c.input;
  }
}

TEST(Validate, StoredUrls) {
  check({{"  HTTPS://Example.COM  ", "https://example.com/", true},
         {"\xE3\x80\x80http://a.b/x?y#z\xE3\x80\x80", "http://a.b/x?y#z", true},
         {"http://a.b:80/", "http://a.b/", true},
         {"https://例子.测试/路径 x?q=值", "https://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF%E5%BE%84%20x?q=%E5%80%BC", true},
         {"https://EXAMPLE.com/./a/../b", "https://example.com/b", true},
         {"http:\\\\host\\p", "http://host/p", true},
         {"https://[::1]:443/", "https://[::1]/", true},
         {"https://exa mple.com/", "网址格式无效", false},
         {"https://", "网址格式无效", false},
         {"data:text/plain,x", "仅支持 HTTP 或 HTTPS 网址", false},
         {"https://a.b:8443/p", "https://a.b:8443/p", true},
         // A password is never stored; the user name stays.
         {"http://user:secret@a.b/p", "http://user@a.b/p", true},
         {"https://:secret@a.b:8443/", "https://a.b:8443/", true},
         {"https://" + std::string(4096 - 8, 'a'), "https://" + std::string(4096 - 8, 'a') + "/", true},
         {"https://" + std::string(4097 - 8, 'a'), "网址长度无效", false},
         {"   ", "网址长度无效", false},
         {"http://a.b/x\ty", "网址长度无效", false},
         {"http://a.b/\xC2\x85x", "网址长度无效", false},
         {"example.com", "网址格式无效", false},
         {"ftp://example.com/", "仅支持 HTTP 或 HTTPS 网址", false},
         {"mailto:someone@example.com", "仅支持 HTTP 或 HTTPS 网址", false},
         {"file:///etc/hosts", "仅支持 HTTP 或 HTTPS 网址", false}},
        validate_stored_url);
}

TEST(Validate, TitlesAndCategoryNames) {
  auto title = [](std::string_view t) { return validate_text(t, max_title_length, title_length_message); };
  std::string chinese_512;
  for (int i = 0; i < 512; ++i) chinese_512 += "中";
  check({{"  新闻 \xE3\x80\x80", "新闻", true},
         {chinese_512, chinese_512, true},
         {chinese_512 + "中", "标题长度必须为 1 到 512 个字符", false},
         {" \xE3\x80\x80 ", "标题长度必须为 1 到 512 个字符", false},
         {"a\x07" "b", "文本不能包含控制字符", false},
         {std::string(600, 'a') + "\x07", "标题长度必须为 1 到 512 个字符", false},
         {"a\xC2\x9F", "文本不能包含控制字符", false}},
        title);
  auto name = [](std::string_view t) {
    return validate_text(t, max_category_title_length, category_title_length_message);
  };
  std::string chinese_64;
  for (int i = 0; i < 64; ++i) chinese_64 += "类";
  check({{chinese_64, chinese_64, true}, {chinese_64 + "类", "分类名长度必须为 1 到 64 个字符", false}}, name);
}

TEST(Validate, RecordIdsAndShortcuts) {
  for (const auto& [id, passes] : std::vector<std::pair<std::string, bool>>{
           {"b-1765860000000-1", true}, {std::string(64, 'Z'), true}, {"A_z-09", true},
           {std::string(65, 'a'), false}, {"", false}, {" b-1", false}, {"b.1", false}, {"类", false}}) {
    EXPECT_EQ(validate_record_id(id).has_value(), passes) << id;
    if (!passes) {
      EXPECT_EQ(validate_record_id(id).error(), "记录 ID 无效");
    }
  }
  check({{"  Ctrl+Alt+B \t", "Ctrl+Alt+B", true},
         {std::string(128, 'k'), std::string(128, 'k'), true},
         {std::string(129, 'k'), "快捷键长度必须为 1 到 128 个字符", false},
         {"", "快捷键长度必须为 1 到 128 个字符", false},
         {"Ctrl+\x7f", "快捷键不能包含控制字符", false}},
        validate_shortcut_text);
}

TEST(Validate, DefaultFaviconUrls) {
  EXPECT_EQ(default_favicon_url("https://user:pw@Example.com:8443/a/b?q=1#f"),
            "https://user:pw@example.com:8443/favicon.ico");
  EXPECT_EQ(default_favicon_url("http://example.com"), "http://example.com/favicon.ico");
  EXPECT_EQ(default_favicon_url("mailto:a@b.c"), std::nullopt);
  EXPECT_EQ(default_favicon_url("not a url"), std::nullopt);
  // The page URL is parsed as it is, not trimmed.
  EXPECT_EQ(default_favicon_url(" https://a.example/"), "https://a.example/favicon.ico");
  EXPECT_EQ(default_favicon_url("https://例子.测试/x"), "https://xn--fsqu00a.xn--0zwm56d/favicon.ico");
}

TEST(Filters, BookmarksAreNormalisedAndTheFirstOfADuplicateWins) {
  SeenTexts ids, urls;
  Bookmark first = bookmark("b-1", " HTTPS://A.example/ ", "bad id!", 0);
  first.title = "  标题 ";
  first.favicon_url = "ftp://a.example/i.ico";
  ASSERT_TRUE(keep_bookmark(ids, urls, first));
  EXPECT_EQ(first.url, "https://a.example/");
  EXPECT_EQ(first.title, "标题");
  EXPECT_EQ(first.favicon_url, "https://a.example/favicon.ico");
  EXPECT_EQ(first.category_id, std::nullopt);

  Bookmark same_url = bookmark("b-2", "https://a.example", std::nullopt, 0);
  EXPECT_FALSE(keep_bookmark(ids, urls, same_url));
  // Its id was seen before the URL test dropped it.
  Bookmark reuses_id = bookmark("b-2", "https://c.example/", std::nullopt, 0);
  EXPECT_FALSE(keep_bookmark(ids, urls, reuses_id));

  Bookmark icon = bookmark("b-3", "https://d.example/", "c-1", 0);
  icon.favicon_url = "HTTPS://D.example/i.png";
  ASSERT_TRUE(keep_bookmark(ids, urls, icon));
  EXPECT_EQ(icon.favicon_url, "https://d.example/i.png");
  EXPECT_EQ(icon.category_id, "c-1");

  Bookmark zero = bookmark("b-4", "https://e.example/", std::nullopt, 0);
  zero.created_at = 0;
  EXPECT_FALSE(keep_bookmark(ids, urls, zero));
}

TEST(Filters, CategoriesAndHistory) {
  SeenTexts ids;
  BookmarkCategory c = category("c-1", 7, "  工作 ");
  ASSERT_TRUE(keep_bookmark_category(ids, c));
  EXPECT_EQ(c.title, "工作");
  EXPECT_EQ(c.position, 7u);
  BookmarkCategory again = category("c-1", 0);
  EXPECT_FALSE(keep_bookmark_category(ids, again));
  BookmarkCategory long_name = category("c-2", 0, std::string(65, 'x'));
  EXPECT_FALSE(keep_bookmark_category(ids, long_name));

  SeenTexts history_ids;
  HistoryEntry h = history_entry("h-1", "http://A.example");
  ASSERT_TRUE(keep_history_entry(history_ids, h));
  EXPECT_EQ(h.url, "http://a.example/");
  HistoryEntry dup = history_entry("h-1", "http://b.example/");
  EXPECT_FALSE(keep_history_entry(history_ids, dup));
  HistoryEntry zero = history_entry("h-2", "http://b.example/");
  zero.visited_at = 0;
  EXPECT_FALSE(keep_history_entry(history_ids, zero));
  HistoryEntry no_title = history_entry("h-3", "http://b.example/");
  no_title.title = " ";
  EXPECT_FALSE(keep_history_entry(history_ids, no_title));
}

}  // namespace
}  // namespace wispane
