#pragma once
// The words of the runner's `touch` and `key` commands (docs/scenario-runner.md): one table for the runner,
// which reads them, and for the desktop's recorder, which writes them, so the two cannot drift apart.
#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "engine/input/input.h"

namespace sim {

struct TouchWord {
  std::string_view word;
  eng::TouchPhase phase;
};
inline constexpr TouchWord kTouchWords[] = {{"down", eng::TouchPhase::Began},
                                            {"move", eng::TouchPhase::Moved},
                                            {"up", eng::TouchPhase::Ended},
                                            {"cancel", eng::TouchPhase::Cancelled}};

struct KeyWord {
  std::string_view word;
  eng::KeyCode key;
};
// A key's first word is the one written; "escape" is also read as the back key.
inline constexpr KeyWord kKeyWords[] = {
    {"back", eng::KeyCode::Back}, {"escape", eng::KeyCode::Back}, {"left", eng::KeyCode::Left},
    {"right", eng::KeyCode::Right}, {"up", eng::KeyCode::Up},       {"down", eng::KeyCode::Down},
    {"enter", eng::KeyCode::Enter}, {"space", eng::KeyCode::Space}, {"tab", eng::KeyCode::Tab},
    {"h", eng::KeyCode::H},         {"u", eng::KeyCode::U},         {"m", eng::KeyCode::M},
    {"p", eng::KeyCode::P},         {"w", eng::KeyCode::W},         {"a", eng::KeyCode::A},
    {"s", eng::KeyCode::S},         {"d", eng::KeyCode::D}};

inline std::optional<eng::TouchPhase> touchPhaseNamed(std::string_view word) {
  const auto* t = std::ranges::find(kTouchWords, word, &TouchWord::word);
  return t != std::end(kTouchWords) ? std::optional(t->phase) : std::nullopt;
}

inline std::string_view touchWord(eng::TouchPhase phase) {
  const auto* t = std::ranges::find(kTouchWords, phase, &TouchWord::phase);
  return t != std::end(kTouchWords) ? t->word : std::string_view();
}

inline std::optional<eng::KeyCode> keyNamed(std::string_view word) {
  const auto* k = std::ranges::find(kKeyWords, word, &KeyWord::word);
  return k != std::end(kKeyWords) ? std::optional(k->key) : std::nullopt;
}

// Empty for a key the runner has no word for.
inline std::string_view keyWord(eng::KeyCode key) {
  const auto* k = std::ranges::find(kKeyWords, key, &KeyWord::key);
  return k != std::end(kKeyWords) ? k->word : std::string_view();
}

}  // namespace sim
