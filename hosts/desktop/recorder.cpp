/*
 * Builds the text of a replayable script in memory and writes it out on request. The static
 * functions turn a moment, the stored settings, a touch or a key into script lines and use no
 * recorder state. note() appends lines to the body and puts a `frames` line before one when the
 * frame count has moved on. script() adds the closing lines to a copy, so a save part-way leaves
 * the recording open for more notes.
 */
#include "hosts/desktop/recorder.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/assets/file_utils.h"
#include "engine/platform/log.h"
#include "hosts/sim/input_words.h"

namespace lumo {

namespace {

// The shortest text that strtod and a float cast read back as `v`.
std::string number(float v) {
  char buf[32];
  // Nine significant digits bring any finite float back exactly, so the last round is good even
  // without the break. 0.1f stops at six digits; 16777216 needs eight, as six give 1.67772e+07,
  // which reads back as 16777200.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (static_cast<float>(std::strtod(buf, nullptr)) == v) break;
  }
  return buf;
}

}  // namespace

GameRecorder::GameRecorder(std::string path) : path_(std::move(path)) {}

std::string GameRecorder::clockLine(std::int64_t epochSeconds) {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  std::strftime(buf, sizeof buf, "clock %Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::vector<std::string> GameRecorder::storeLines(const std::vector<eng::SettingEntry>& entries) {
  std::vector<std::string> out;
  for (const eng::SettingEntry& e : entries) {
    // A key with a blank in it would split into two words.
    if (e.key.empty() || e.key.find_first_of(" \t\r\n") != std::string::npos) {
      out.push_back("# not kept: a stored value whose key has blanks");
      continue;
    }
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            out.push_back("store bool " + e.key + (v ? " true" : " false"));
          } else if constexpr (std::is_same_v<T, int>) {
            out.push_back("store int " + e.key + " " + std::to_string(v));
          } else {
            // What is neither bool nor int lands here and must be string-like. empty() is tested
            // before front(), which is undefined on an empty string.
            const bool carried = v.find_first_of("\r\n") == std::string::npos &&
                                 (v.empty() || (v.front() != ' ' && v.front() != '\t'));
            if (carried) out.push_back("store text " + e.key + " " + v);
            else out.push_back("# not kept: the text of " + e.key + " has a line break or leading blanks");
          }
        },
        e.value);
  }
  return out;
}

std::string GameRecorder::touchLine(eng::TouchPhase phase, eng::Vec2 design) {
  return "touch " + std::string(sim::touchWord(phase)) + " " + number(design.x) + " " + number(design.y);
}

std::string GameRecorder::keyLine(eng::KeyCode key) {
  const std::string_view word = sim::keyWord(key);
  return word.empty() ? std::string() : "key " + std::string(word);
}

void GameRecorder::note(long long frame, std::string_view line) {
  // Frames are written as the difference from the last one: with at_ at 10, a line noted at 25
  // gets "frames 15" before it, and a second line at 25 follows directly.
  if (frame > at_) {
    body_ += "frames " + std::to_string(frame - at_) + "\n";
    at_ = frame;
  }
  body_.append(line);
  body_ += '\n';
}

std::string GameRecorder::script(long long frame) const {
  std::string out = "# A game recorded on the desktop; lumo-sim replays it.\n" + body_;
  if (frame > at_) out += "frames " + std::to_string(frame - at_) + "\n";
  out += "dump\n";
  return out;
}

bool GameRecorder::save(long long frame) {
  std::string why;
  if (eng::writeFileAtomically(path_, script(frame), &why)) return true;
  if (!reported_) {
    reported_ = true;
    eng::logf(eng::LogLevel::Error, "cannot write the recording %s (%s); the game goes on",
              path_.c_str(), why.c_str());
  }
  return false;
}

}  // namespace lumo
