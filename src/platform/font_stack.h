#pragma once

// The font stack of the program's own pages, without the families this
// machine cannot give them. The engine looks each family of a stack up in the
// system's font configuration for every size and weight a page uses, and a
// family that is not installed costs as much as one that is (most of the first
// layout of a page here); dropping what the engine would pass over anyway
// leaves the page drawn with the very same fonts.

#include <functional>
#include <string>
#include <string_view>

namespace wispane {

// `stack` (a CSS font-family list, as written in the pages' style sheet)
// without each family `engine_takes` refuses, the entries kept as written and
// in their order. Generic families the engine resolves by itself are kept
// without asking. The stack as written when nothing would be left.
std::string usable_font_stack(std::string_view stack,
                              const std::function<bool(const std::string& family)>& engine_takes);

}  // namespace wispane
