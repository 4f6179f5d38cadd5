/*
 * Converts the stored records to and from JSON. The serialize_* functions build json::Value trees
 * for command replies. encode_app_data_into streams the whole snapshot through a json::Writer
 * without building a tree. decode_app_data parses bytes and hands each member to the private
 * read_* helpers. Each reader names its known members to json::Fields::of, then takes each one as
 * required or optional with a default, and TRY returns the first error met. The member names the
 * writers emit are the same ones the readers ask for.
 */
#include "storage/codec.h"

#include "base/json/decode.h"
#include "base/json/write.h"

namespace wispane {
namespace {

// An absent text becomes JSON null rather than a missing member, so faviconUrl and categoryId are
// always present in a serialized bookmark.
json::Value text_or_null(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

// searchEngine and shortcut must be present. A missing themePreference or
// keepRunningAfterLastWindow takes system or true, the same values the AppSettings member
// initialisers give.
Result<AppSettings> read_settings(const json::Value& v) {
  auto f = TRY(json::Fields::of(v, "AppSettings",
                                {"searchEngine", "shortcut", "themePreference", "keepRunningAfterLastWindow"}));
  AppSettings s;
  s.search_engine = TRY(f.required("searchEngine", read_search_engine));
  s.shortcut = TRY(f.required("shortcut", json::read_string));
  s.theme_preference = TRY(f.optional("themePreference", read_theme_preference, ThemePreference::system));
  s.keep_running_after_last_window = TRY(f.optional("keepRunningAfterLastWindow", json::read_bool, true));
  return s;
}

// id, url, title and createdAt are required, while a missing faviconUrl or categoryId reads as
// none and a missing position as 0. Only the JSON types are checked here; id characters and URL
// form are judged later by the keep_* filters during normalisation.
Result<Bookmark> read_bookmark(const json::Value& v) {
  auto f = TRY(json::Fields::of(v, "Bookmark",
                                {"id", "url", "title", "faviconUrl", "createdAt", "categoryId", "position"}));
  Bookmark b;
  b.id = TRY(f.required("id", json::read_string));
  b.url = TRY(f.required("url", json::read_string));
  b.title = TRY(f.required("title", json::read_string));
  b.favicon_url = TRY(f.optional("faviconUrl", json::read_string_or_null, std::nullopt));
  b.created_at = TRY(f.required("createdAt", json::read_u64));
  b.category_id = TRY(f.optional("categoryId", json::read_string_or_null, std::nullopt));
  b.position = TRY(f.optional("position", json::read_u32, 0u));
  return b;
}

// Unlike a bookmark's, a category's position is required.
Result<BookmarkCategory> read_category(const json::Value& v) {
  auto f = TRY(json::Fields::of(v, "BookmarkCategory", {"id", "title", "position", "createdAt"}));
  BookmarkCategory c;
  c.id = TRY(f.required("id", json::read_string));
  c.title = TRY(f.required("title", json::read_string));
  c.position = TRY(f.required("position", json::read_u32));
  c.created_at = TRY(f.required("createdAt", json::read_u64));
  return c;
}

Result<HistoryEntry> read_history_entry(const json::Value& v) {
  auto f = TRY(json::Fields::of(v, "HistoryEntry", {"id", "url", "title", "visitedAt"}));
  HistoryEntry h;
  h.id = TRY(f.required("id", json::read_string));
  h.url = TRY(f.required("url", json::read_string));
  h.title = TRY(f.required("title", json::read_string));
  h.visited_at = TRY(f.required("visitedAt", json::read_u64));
  return h;
}

}  // namespace

// The enumerations are written through the same text tables that read_search_engine and
// read_theme_preference read with.
json::Value serialize_app_settings(const AppSettings& settings) {
  json::Value v = json::Value::object();
  v["searchEngine"] = json::enum_text(settings.search_engine, search_engine_texts);
  v["shortcut"] = settings.shortcut;
  v["themePreference"] = json::enum_text(settings.theme_preference, theme_preference_texts);
  v["keepRunningAfterLastWindow"] = settings.keep_running_after_last_window;
  return v;
}

json::Value serialize_bookmark(const Bookmark& bookmark) {
  json::Value v = json::Value::object();
  v["id"] = bookmark.id;
  v["url"] = bookmark.url;
  v["title"] = bookmark.title;
  v["faviconUrl"] = text_or_null(bookmark.favicon_url);
  v["createdAt"] = bookmark.created_at;
  v["categoryId"] = text_or_null(bookmark.category_id);
  v["position"] = bookmark.position;
  return v;
}

json::Value serialize_bookmark_category(const BookmarkCategory& category) {
  json::Value v = json::Value::object();
  v["id"] = category.id;
  v["title"] = category.title;
  v["position"] = category.position;
  v["createdAt"] = category.created_at;
  return v;
}

json::Value serialize_history_entry(const HistoryEntry& entry) {
  json::Value v = json::Value::object();
  v["id"] = entry.id;
  v["url"] = entry.url;
  v["title"] = entry.title;
  v["visitedAt"] = entry.visited_at;
  return v;
}

// Builds the whole snapshot as a tree, with the same member names and order as
// encode_app_data_into, which the file writes use instead.
json::Value serialize_app_data(const AppDataSnapshot& snapshot) {
  json::Value v = json::Value::object();
  v["version"] = snapshot.version;
  v["defaultBookmarksSeedVersion"] = snapshot.default_bookmarks_seed_version;
  // The reference binds to the array now stored under the member, so the loop fills that member in
  // place.
  json::Value& bookmarks = v["bookmarks"] = json::Value::array();
  for (const auto& b : snapshot.bookmarks) bookmarks.push_back(serialize_bookmark(b));
  json::Value& categories = v["bookmarkCategories"] = json::Value::array();
  for (const auto& c : snapshot.bookmark_categories) categories.push_back(serialize_bookmark_category(c));
  json::Value& history = v["history"] = json::Value::array();
  for (const auto& h : snapshot.history) history.push_back(serialize_history_entry(h));
  v["settings"] = serialize_app_settings(snapshot.settings);
  return v;
}

// The file is written straight from the snapshot, without building a Value
// first: a save rewrites the whole file, so this is most of its own cost.
Status encode_app_data_into(std::string& out, const AppDataSnapshot& snapshot) {
  // Layout::pretty gives the indented file form, and the writer appends to out, which
  // store_app_data clears before each save.
  json::Writer w(json::Layout::pretty, out);
  w.begin_object();
  w.key("version");
  // The u32 counters are widened to uint64_t so that one number overload serves every integer, as
  // for position below.
  w.number(uint64_t{snapshot.version});
  w.key("defaultBookmarksSeedVersion");
  w.number(uint64_t{snapshot.default_bookmarks_seed_version});
  w.key("bookmarks");
  w.begin_array();
  for (const Bookmark& b : snapshot.bookmarks) {
    w.begin_object();
    w.key("id");
    w.string(b.id);
    w.key("url");
    w.string(b.url);
    w.key("title");
    w.string(b.title);
    w.key("faviconUrl");
    // string_or_null writes null for none, matching text_or_null in the tree path, so both paths
    // produce the same members.
    w.string_or_null(b.favicon_url);
    w.key("createdAt");
    w.number(b.created_at);
    w.key("categoryId");
    w.string_or_null(b.category_id);
    w.key("position");
    w.number(uint64_t{b.position});
    w.end_object();
  }
  w.end_array();
  w.key("bookmarkCategories");
  w.begin_array();
  for (const BookmarkCategory& c : snapshot.bookmark_categories) {
    w.begin_object();
    w.key("id");
    w.string(c.id);
    w.key("title");
    w.string(c.title);
    w.key("position");
    w.number(uint64_t{c.position});
    w.key("createdAt");
    w.number(c.created_at);
    w.end_object();
  }
  w.end_array();
  w.key("history");
  w.begin_array();
  for (const HistoryEntry& h : snapshot.history) {
    w.begin_object();
    w.key("id");
    w.string(h.id);
    w.key("url");
    w.string(h.url);
    w.key("title");
    w.string(h.title);
    w.key("visitedAt");
    w.number(h.visited_at);
    w.end_object();
  }
  w.end_array();
  w.key("settings");
  // The settings Value from serialize_app_settings is written whole, so the file and the settings
  // reply share one encoding of the members and enum texts.
  w.value(serialize_app_settings(snapshot.settings));
  w.end_object();
  // The writer's calls are not checked one by one; status() reports the outcome of the whole
  // encoding.
  return w.status();
}

// Gives callers without a reusable buffer a fresh string holding only this document.
Result<std::string> encode_app_data(const AppDataSnapshot& snapshot) {
  std::string out;
  TRY(encode_app_data_into(out, snapshot));
  return out;
}

// Parse and shape errors both return early through TRY, so a partial snapshot is never returned.
// The version is taken as stored, so a value other than 1 or 2 still decodes and is judged by
// loading.
Result<AppDataSnapshot> decode_app_data(std::string_view bytes) {
  json::Value root = TRY(json::parse(bytes));
  auto f = TRY(json::Fields::of(root, "AppDataSnapshot",
                                {"version", "defaultBookmarksSeedVersion", "bookmarks", "bookmarkCategories",
                                 "history", "settings"}));
  AppDataSnapshot s;
  s.version = TRY(f.required("version", json::read_u32));
  // A file without defaultBookmarksSeedVersion reads as 0, which makes load_app_data seed the
  // built-in bookmarks.
  s.default_bookmarks_seed_version = TRY(f.optional("defaultBookmarksSeedVersion", json::read_u32, 0u));
  s.bookmarks = TRY(f.required("bookmarks", [](const json::Value& v) { return json::read_array(v, read_bookmark); }));
  // A missing bookmarkCategories, as in version 1 files, reads as an empty list.
  s.bookmark_categories = TRY(f.optional(
      "bookmarkCategories", [](const json::Value& v) { return json::read_array(v, read_category); },
      std::vector<BookmarkCategory>{}));
  s.history = TRY(f.required("history", [](const json::Value& v) { return json::read_array(v, read_history_entry); }));
  s.settings = TRY(f.required("settings", read_settings));
  return s;
}

}  // namespace wispane
