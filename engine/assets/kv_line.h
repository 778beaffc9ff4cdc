#pragma once
// Splitting of "word key=value key="quoted value"" lines, shared by the layout and bitmap-font readers.
// Internal to engine/assets.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/float_chars.h"

namespace eng::kv {

struct Field {
  std::string key;    // empty for a bare word
  std::string value;  // the word itself for a bare word
  bool hasKey = false;
};

// The next line of `text` from `pos`, without its "\n" (and a "\r" before it); `pos` moves past it. False
// once the text is used up. The readers refuse a text whose last line has no line break before they walk it.
inline bool nextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  std::size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(pos, end - pos);
  pos = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// Splits one line (without its line break). A quoted value may hold spaces; \" and \\ are escapes. Answers
// false (with a reason) for an unterminated quote, a quote inside a bare word, or text glued after a quote.
inline bool split(std::string_view line, std::vector<Field>& out, std::string& error) {
  out.clear();
  std::size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && line[i] == ' ') ++i;
    if (i >= n) break;
    Field f;
    std::size_t start = i;
    while (i < n && line[i] != ' ' && line[i] != '=' && line[i] != '"') ++i;
    if (i < n && line[i] == '"') {
      error = "quote inside a word";
      return false;
    }
    if (i < n && line[i] == '=') {
      f.hasKey = true;
      f.key.assign(line.substr(start, i - start));
      if (f.key.empty()) {
        error = "value without a key";
        return false;
      }
      ++i;
      if (i < n && line[i] == '"') {
        ++i;
        bool closed = false;
        while (i < n) {
          char c = line[i++];
          if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) {
            f.value.push_back(line[i++]);
          } else if (c == '"') {
            closed = true;
            break;
          } else {
            f.value.push_back(c);
          }
        }
        if (!closed) {
          error = "unterminated quote";
          return false;
        }
        if (i < n && line[i] != ' ') {
          error = "text after a closing quote";
          return false;
        }
      } else {
        std::size_t vs = i;
        while (i < n && line[i] != ' ') {
          if (line[i] == '"') {
            error = "quote inside a value";
            return false;
          }
          ++i;
        }
        f.value.assign(line.substr(vs, i - vs));
      }
    } else {
      f.value.assign(line.substr(start, i - start));
    }
    out.push_back(std::move(f));
  }
  return true;
}

// Whole-text number conversions: false unless every character is used.
inline bool toInt(std::string_view s, long long& v) {
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

inline bool toFloat(std::string_view s, float& v) {
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  auto r = fromCharsFloat(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  return v == v && v - v == 0.f;  // finite only
}

}  // namespace eng::kv
