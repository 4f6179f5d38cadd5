#include "platform/gtk/page_fonts.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace wispane::gtk {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The weights the pages use (400, 600, 700), in fontconfig's scale.
constexpr int kPageWeights[] = {FC_WEIGHT_REGULAR, FC_WEIGHT_DEMIBOLD, FC_WEIGHT_BOLD};

// The engine draws with Skia, whose fontconfig font manager takes a named
// family only when the font fontconfig matches for it carries one of the names
// the family may go by: the requested name and the aliases the configuration
// binds as strongly, that is the family values up to the last strong one after
// substitution. Any other match is fontconfig's fallback, and the engine goes
// on to the next family of the stack instead.
bool takes_at_weight(const std::string& family, int weight) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return true;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
  FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return true;
  FcDefaultSubstitute(pattern.get());

  std::vector<std::string> names;
  size_t strong_names = 0;
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (value.type != FcTypeString) continue;
    names.emplace_back(reinterpret_cast<const char*>(value.u.s));
    if (binding == FcValueBindingStrong) strong_names = names.size();
  }
  // All of them weak: the engine leaves the list alone.
  if (strong_names > 0) names.resize(strong_names);

  FcResult result;
  Pattern font(FcFontMatch(nullptr, pattern.get(), &result));
  if (!font) return false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch || access(reinterpret_cast<char*>(file), R_OK) != 0)
    return false;
  FcChar8* found = nullptr;
  for (int i = 0; FcPatternGetString(font.get(), FC_FAMILY, i, &found) == FcResultMatch; ++i)
    for (const std::string& name : names)
      if (FcStrCmpIgnoreCase(found, reinterpret_cast<const FcChar8*>(name.c_str())) == 0) return true;
  return false;
}

}  // namespace

bool engine_takes_family(const std::string& family) {
  // Without a configuration nothing is known: the family stays.
  if (!FcInit()) return true;
  for (int weight : kPageWeights)
    if (takes_at_weight(family, weight)) return true;
  return false;
}

GRef<WebKitUserStyleSheet> page_font_sheet(const std::string& stack) {
  // A user sheet's important declaration outweighs the pages' own, and the
  // content security policy governs none of it.
  const std::string css = ":root { --font: " + stack + " !important; }";
  return GRef<WebKitUserStyleSheet>::adopt(webkit_user_style_sheet_new(
      css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
}

}  // namespace wispane::gtk
