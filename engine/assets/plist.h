#pragma once
// Property lists in the common XML layout (<plist><dict><key>..</key><integer>..</integer>..</dict></plist>),
// read into a small value tree. Used by the sprite-frame cache (atlases) and by particle descriptions.
//
// A file that is malformed, truncated or nested absurdly deep parses to an empty value (type None) and
// writes exactly one log line naming the file; parsing never crashes or hangs on any input.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng::plist {

enum class Type {
  None,     // empty result: nothing parsed, or the key looked up is absent
  Dict,     // <dict>: keys in file order (a repeated key keeps its last value on lookup)
  Array,    // <array>
  String,   // <string>, also <date> (its text)
  Data,     // <data>: base64 text as it stands (see decodeBase64)
  Integer,  // <integer>
  Real,     // <real>
  Bool,     // <true/>, <false/>
};

class Value {
 public:
  Value() = default;
  static Value makeDict();
  static Value makeArray();
  static Value makeString(std::string s);
  static Value makeData(std::string base64);
  static Value makeInteger(std::int64_t v);
  static Value makeReal(double v);
  static Value makeBool(bool v);

  Type type() const { return type_; }
  bool isNone() const { return type_ == Type::None; }
  bool isDict() const { return type_ == Type::Dict; }
  bool isArray() const { return type_ == Type::Array; }
  bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real; }
  explicit operator bool() const { return type_ != Type::None; }

  // Dict lookup: the value under `key`, or a shared None value (so lookups chain: v["a"]["b"]).
  const Value& operator[](std::string_view key) const;
  // Null when absent or when this is not a dict.
  const Value* find(std::string_view key) const;
  // Array element, or None when out of range or not an array.
  const Value& operator[](std::size_t index) const;
  // Elements of an array, members of a dict (count 0 otherwise).
  std::size_t size() const;

  // Conversions answer `fallback` when the value has no sensible reading:
  // numbers from integer and real (a real is truncated toward zero for asInt), from bool (0/1) and from a
  // string holding a decimal number; bools from <true/>/<false/>, numbers (non-zero) and the strings
  // "true"/"false"; text from strings, data and dates, and numbers as their decimal text.
  std::int64_t asInt(std::int64_t fallback = 0) const;
  double asReal(double fallback = 0.0) const;
  bool asBool(bool fallback = false) const;
  std::string asString(std::string_view fallback = {}) const;

  const std::vector<Value>& array() const { return array_; }
  const std::vector<std::pair<std::string, Value>>& dict() const { return dict_; }

  // Building (the parser, tests).
  void push(Value v);                      // array
  void set(std::string key, Value v);      // dict: appends, a repeated key shadows the earlier one

 private:
  Type type_ = Type::None;
  bool bool_ = false;
  std::int64_t int_ = 0;
  double real_ = 0.0;
  std::string text_;
  std::vector<Value> array_;
  std::vector<std::pair<std::string, Value>> dict_;
};

// Parses a whole document held in memory. `sourceName` only names the file in the log line.
Value parse(std::string_view text, std::string_view sourceName = "<memory>");

// As parse, but the log line of a document that does not parse is left in `failure` instead of written
// (a parse off the main thread, whose owner writes the line where it uses the result).
Value parse(std::string_view text, std::string_view sourceName, std::string& failure);
// The line parseFile writes for a missing or empty resource.
std::string missingResourceLine(std::string_view resourceName);

// Reads a resource through FileUtils and parses it; a missing file is an empty result with one log line.
// Main thread.
Value parseFile(std::string_view resourceName);
// Reads and parses the resource on the texture cache's worker (a host's reader is called here, on the main
// thread), ahead of its parseFile: the next parseFile of that name under the same resource root takes the
// result (the same value, and for a missing or damaged file the same line, written at that parseFile),
// waiting for the worker only if it has not got to it. Without a worker (the deterministic mode) it does
// nothing. Main thread.
void parseFileInBackground(std::string_view resourceName);
// Drops the parses made ahead that no parseFile has taken.
void forgetBackgroundParses();
// The document a parse ahead of that name made, once the worker is done with it and if the file was read
// and parsed; null otherwise. It stays for its parseFile. Main thread.
const Value* parsedInBackground(std::string_view resourceName);

// Decodes base64 text (whitespace ignored). Answers false on a character outside the alphabet.
bool decodeBase64(std::string_view text, std::vector<std::uint8_t>& out);

// Nesting limit of dicts and arrays; deeper documents are rejected as malformed.
inline constexpr int kMaxDepth = 128;

}  // namespace eng::plist
