/*
 * Turns property-list XML into a tree of Value nodes and reads those nodes back through forgiving
 * conversions. Text passes parseOrFail, which screens it before TinyXML builds a document, and
 * Reader then walks the elements recursively. A file can also be parsed ahead:
 * parseFileInBackground gives the work to the texture cache's worker and keeps an Ahead record in
 * gAhead, guarded by gAheadMutex, which the next parseFile of that name takes out. A failed parse
 * gives a default Value and one line of text, which a worker's record holds until parseFile logs
 * it.
 */
#include "engine/assets/plist.h"

#include <tinyxml.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/log.h"

namespace eng::plist {

namespace {

// One shared instance with static lifetime, so the lookup operators can return a reference on a
// miss and lookups can be chained without null checks.
const Value& noneValue() {
  static const Value none;
  return none;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Accepts the text only when all of it, apart from outer white space, is one base 10 number: "12"
// passes, while "12px" and "0x10" stop early and fail. On failure out is left untouched.
bool parseInteger(std::string_view text, std::int64_t& out) {
  std::string s(trim(text));
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno and does not clear it on success, so an older error
  // would otherwise reject a good number.
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

// There is no range check here: "1e999" succeeds as infinity, which is why asInt tests the result
// for being finite.
bool parseReal(std::string_view text, double& out) {
  std::string s(trim(text));
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (*end != '\0') return false;
  out = v;
  return true;
}

// Deepest element nesting of the document, found by a quick scan before TinyXML (which recurses once per
// level) sees it. Quotes inside tags, comments, CDATA and declarations are skipped as XML defines them;
// anything odd only makes the estimate larger, never smaller.
int elementDepth(std::string_view s) {
  int depth = 0, deepest = 0;
  std::size_t i = 0, n = s.size();
  // An unterminated construct moves i to the end of the text, which ends the scan.
  auto skipPast = [&](std::string_view end) {
    std::size_t at = s.find(end, i);
    i = at == std::string_view::npos ? n : at + end.size();
  };
  while (i < n) {
    if (s[i] != '<') {
      ++i;
      continue;
    }
    if (s.substr(i, 4) == "<!--") {
      i += 4;
      skipPast("-->");
    } else if (s.substr(i, 9) == "<![CDATA[") {
      i += 9;
      skipPast("]]>");
    } else if (i + 1 < n && (s[i + 1] == '!' || s[i + 1] == '?')) {
      i += 2;
      skipPast(">");
    } else if (i + 1 < n && s[i + 1] == '/') {
      i += 2;
      skipPast(">");
      // A stray closing tag must not push the count below zero, or it would hide the same amount
      // of real nesting later on.
      if (depth > 0) --depth;
    } else {
      ++i;
      ++depth;
      // The peak is taken before a self-closing tag gives its level back, so a leaf counts too: a
      // plist holding a dict holding an empty true element gives 3.
      if (depth > deepest) deepest = depth;
      // While quote is set, a '>' or '/' belongs to an attribute value and neither ends the tag
      // nor marks it as self-closing.
      char quote = 0;
      char last = 0;
      while (i < n) {
        char c = s[i++];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          if (last == '/') --depth;
          break;
        }
        last = quote ? 0 : c;
      }
    }
  }
  return deepest;
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). The parser steps over
// multi-byte sequences by their lead byte, so a sequence cut off by the end of the text must never reach it.
bool validUtf8(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    std::uint32_t cp;
    // Lead bytes 0xc0 and 0xc1 could only start overlong forms of ASCII, so they fall through to
    // the rejection. That is why the check after the loop needs no case for two bytes.
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Must come before the loop below, which reads len - 1 bytes past the lead byte.
    if (n - i < static_cast<std::size_t>(len)) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      // Each continuation byte adds six bits: e2 82 ac starts as 0x2, becomes 0x82 and ends as
      // 0x20ac.
      cp = (cp << 6) | (cc & 0x3f);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

// Converts TinyXML elements to Values, with the reason for a failure left in error. Use a fresh
// one for each document, since error is not reset.
struct Reader {
  std::string error;

  // GetText returns null for an empty element, which here means an empty string.
  const char* textOf(const TiXmlElement* e) {
    const char* t = e->GetText();
    return t ? t : "";
  }

  // Keeps the first message and returns false, so a caller can report and leave in one statement.
  bool fail(const TiXmlElement* e, const char* what) {
    if (error.empty()) {
      char buf[256];
      std::snprintf(buf, sizeof buf, "%s at line %d", what, e ? e->Row() : 0);
      error = buf;
    }
    return false;
  }

  // Recurses once for each nested value. When it returns false, out may hold a partly filled
  // container, so the caller has to discard it.
  bool read(const TiXmlElement* e, int depth, Value& out) {
    const std::string& tag = e->ValueStr();
    if (tag == "dict") {
      // The outermost value has depth 0, so at most kMaxDepth containers can be nested. Scalars
      // are not checked, as they do not recurse.
      if (depth >= kMaxDepth) return fail(e, "nested too deep");
      out = Value::makeDict();
      const TiXmlElement* child = e->FirstChildElement();
      // Children are consumed in pairs, a key and the element after it, so child steps from key to
      // key.
      while (child) {
        if (child->ValueStr() != "key") return fail(child, "expected <key> in <dict>");
        std::string key = textOf(child);
        const TiXmlElement* valueElement = child->NextSiblingElement();
        if (!valueElement) return fail(child, "<key> without a value");
        Value v;
        if (!read(valueElement, depth + 1, v)) return false;
        out.set(std::move(key), std::move(v));
        child = valueElement->NextSiblingElement();
      }
      return true;
    }
    if (tag == "array") {
      if (depth >= kMaxDepth) return fail(e, "nested too deep");
      out = Value::makeArray();
      for (const TiXmlElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
        Value v;
        if (!read(child, depth + 1, v)) return false;
        out.push(std::move(v));
      }
      return true;
    }
    if (tag == "string" || tag == "date") {
      // String text is stored as the parser gives it, without trimming; a date gets no check and
      // stays text.
      out = Value::makeString(textOf(e));
      return true;
    }
    if (tag == "data") {
      // The base64 text stays encoded; decodeBase64 turns it into bytes.
      out = Value::makeData(std::string(trim(textOf(e))));
      return true;
    }
    if (tag == "integer") {
      std::int64_t v = 0;
      if (!parseInteger(textOf(e), v)) return fail(e, "bad <integer>");
      out = Value::makeInteger(v);
      return true;
    }
    if (tag == "real") {
      double v = 0;
      if (!parseReal(textOf(e), v)) return fail(e, "bad <real>");
      out = Value::makeReal(v);
      return true;
    }
    if (tag == "true" || tag == "false") {
      out = Value::makeBool(tag == "true");
      return true;
    }
    return fail(e, "unknown element");
  }
};

}  // namespace

Value Value::makeDict() {
  Value v;
  v.type_ = Type::Dict;
  return v;
}
Value Value::makeArray() {
  Value v;
  v.type_ = Type::Array;
  return v;
}
Value Value::makeString(std::string s) {
  Value v;
  v.type_ = Type::String;
  v.text_ = std::move(s);
  return v;
}
Value Value::makeData(std::string base64) {
  Value v;
  v.type_ = Type::Data;
  v.text_ = std::move(base64);
  return v;
}
Value Value::makeInteger(std::int64_t i) {
  Value v;
  v.type_ = Type::Integer;
  v.int_ = i;
  return v;
}
Value Value::makeReal(double d) {
  Value v;
  v.type_ = Type::Real;
  v.real_ = d;
  return v;
}
Value Value::makeBool(bool b) {
  Value v;
  v.type_ = Type::Bool;
  v.bool_ = b;
  return v;
}

// Returns null both for a missing key and for a Value that is not a dict. The pointer refers into
// dict_, so a later set on this Value may invalidate it.
const Value* Value::find(std::string_view key) const {
  if (type_ != Type::Dict) return nullptr;
  // Last match wins, like a reader that stores keys into a map in file order.
  for (auto it = dict_.rbegin(); it != dict_.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : noneValue();
}

const Value& Value::operator[](std::size_t index) const {
  if (type_ != Type::Array || index >= array_.size()) return noneValue();
  return array_[index];
}

// Counts stored entries, so a dict key that occurs twice counts twice although find can reach only
// its last value.
std::size_t Value::size() const {
  if (type_ == Type::Array) return array_.size();
  if (type_ == Type::Dict) return dict_.size();
  return 0;
}

std::int64_t Value::asInt(std::int64_t fallback) const {
  switch (type_) {
    case Type::Integer: return int_;
    case Type::Real:
      // Converting a double outside the 64-bit range is undefined behaviour. The limit 9.2e18 lies
      // just under 2^63, about 9.223e18, and the same bound guards the string case.
      if (!std::isfinite(real_) || std::fabs(real_) >= 9.2e18) return fallback;
      return static_cast<std::int64_t>(real_);
    case Type::Bool: return bool_ ? 1 : 0;
    case Type::String: {
      std::int64_t i = 0;
      // Integers are tried first because a double cannot hold every 64-bit value exactly. "3.7"
      // fails here and is then cut to 3, while a 20-digit number overflows here and is refused by
      // the bound below, giving the fallback.
      if (parseInteger(text_, i)) return i;
      double d = 0;
      if (parseReal(text_, d) && std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
      return fallback;
    }
    default: return fallback;
  }
}

double Value::asReal(double fallback) const {
  switch (type_) {
    case Type::Integer: return static_cast<double>(int_);
    case Type::Real: return real_;
    case Type::Bool: return bool_ ? 1.0 : 0.0;
    case Type::String: {
      double d = 0;
      return parseReal(text_, d) ? d : fallback;
    }
    default: return fallback;
  }
}

bool Value::asBool(bool fallback) const {
  switch (type_) {
    case Type::Bool: return bool_;
    case Type::Integer: return int_ != 0;
    case Type::Real: return real_ != 0.0;
    case Type::String: {
      // Only the lower-case words count as such. Other text has to be a number, so "2" is true and
      // "yes" gives the fallback.
      std::string_view t = trim(text_);
      if (t == "true") return true;
      if (t == "false") return false;
      double d = 0;
      return parseReal(t, d) ? d != 0.0 : fallback;
    }
    default: return fallback;
  }
}

std::string Value::asString(std::string_view fallback) const {
  switch (type_) {
    case Type::String:
    case Type::Data: return text_;
    case Type::Integer: return std::to_string(int_);
    case Type::Real: {
      char buf[32];
      // 17 significant digits are enough to read the same double back, at the price of output such
      // as 0.10000000000000001 for 0.1.
      std::snprintf(buf, sizeof buf, "%.17g", real_);
      return buf;
    }
    case Type::Bool: return bool_ ? "true" : "false";
    default: return std::string(fallback);
  }
}

// On anything but an array the value is silently dropped; set does the same on anything but a
// dict.
void Value::push(Value v) {
  if (type_ == Type::Array) array_.push_back(std::move(v));
}

// Appends without looking for an equal key. The later entry wins because find searches from the
// back.
void Value::set(std::string key, Value v) {
  if (type_ == Type::Dict) dict_.emplace_back(std::move(key), std::move(v));
}

namespace {

std::string formatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring call uses up args, so the writing call needs its own copy, made beforehand.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  // The size passed includes the terminating NUL, which lands on the string's own terminator.
  if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, copy);
  va_end(copy);
  return line;
}

// With a null failure the message is logged here; otherwise it is handed to the caller and nothing
// is logged, which lets a worker's parse stay silent until its result is used.
Value parseOrFail(std::string_view text, std::string_view sourceName, std::string* failure) {
  auto reject = [&](const std::string& why) {
    std::string line =
        formatLine("plist: %.*s is not a readable property list (%s); it is ignored. Re-export the file.",
                   static_cast<int>(sourceName.size()), sourceName.data(), why.c_str());
    if (failure) {
      *failure = std::move(line);
    } else {
      logf(LogLevel::Warning, "%s", line.c_str());
    }
    return Value();
  };
  if (text.empty()) return reject("empty file");
  if (!validUtf8(text)) return reject("not UTF-8 text");
  // A NUL is valid UTF-8, so it needs a check of its own; TinyXML would take it as the end of the
  // text.
  if (text.find('\0') != std::string_view::npos) return reject("NUL byte in the text");
  // The scan also counts the plist wrapper and leaf elements, so it gets some slack over the
  // limit. Nesting slightly too deep is then caught by Reader, which can name the line.
  if (elementDepth(text) > kMaxDepth + 8) return reject("nested too deep");

  // TinyXML reads a NUL-terminated buffer; the extra NULs keep any step past the end inside the buffer.
  std::string buffer(text);
  buffer.append(8, '\0');
  TiXmlDocument doc;
  doc.Parse(buffer.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s at line %d", doc.ErrorDesc() ? doc.ErrorDesc() : "XML error", doc.ErrorRow());
    return reject(buf);
  }
  const TiXmlElement* root = doc.RootElement();
  if (!root) return reject("no root element");
  // <plist> holds one value; a bare <dict> document is accepted as well.
  const TiXmlElement* top = root;
  if (root->ValueStr() == "plist") {
    top = root->FirstChildElement();
    if (!top) return reject("<plist> holds no value");
    if (top->NextSiblingElement()) return reject("<plist> holds more than one value");
  }
  Reader reader;
  Value out;
  if (!reader.read(top, 0, out)) return reject(reader.error);
  return out;
}

}  // namespace

Value parse(std::string_view text, std::string_view sourceName) { return parseOrFail(text, sourceName, nullptr); }

Value parse(std::string_view text, std::string_view sourceName, std::string& failure) {
  // Cleared first, so that an empty failure after the call means success; the Ahead users rely on
  // this.
  failure.clear();
  return parseOrFail(text, sourceName, &failure);
}

std::string missingResourceLine(std::string_view resourceName) {
  return formatLine("plist: %.*s is missing or empty; check that the resource exists under %s.",
                    static_cast<int>(resourceName.size()), resourceName.data(),
                    FileUtils::instance().getResourceRoot().c_str());
}

namespace {

// A parse made on the worker: `doc` and `failure` are written before `done` is set.
struct Ahead {
  std::string root;  // the resource root it was asked under
  std::atomic<bool> done{false};
  Value doc;
  std::string failure;  // the line to write at the parseFile that takes it
};

std::mutex gAheadMutex;
std::map<std::string, std::shared_ptr<Ahead>, std::less<>> gAhead;

// Removes the entry even when the resource root has changed since the request, so a result serves
// one parseFile at most and a stale one is dropped.
std::shared_ptr<Ahead> takeAhead(std::string_view resourceName) {
  std::lock_guard lock(gAheadMutex);
  auto it = gAhead.find(resourceName);
  if (it == gAhead.end()) return nullptr;
  std::shared_ptr<Ahead> ahead = std::move(it->second);
  gAhead.erase(it);
  return ahead->root == FileUtils::instance().getResourceRoot() ? ahead : nullptr;
}

}  // namespace

void parseFileInBackground(std::string_view resourceName) {
  TextureCache& textures = TextureCache::instance();
  if (textures.getAsyncMode() != TextureCache::AsyncMode::Worker) return;
  std::string name(resourceName);
  auto ahead = std::make_shared<Ahead>();
  ahead->root = FileUtils::instance().getResourceRoot();
  // The captures are initialised on the calling thread, so the ResourceRead is created and the
  // resource root is read before the worker starts; the task itself only takes the text and parses
  // it.
  auto task = [ahead, name, file = ResourceRead(name), missing = missingResourceLine(name)]() mutable {
    const std::string text = file.take();
    if (text.empty()) {
      ahead->failure = std::move(missing);
    } else {
      ahead->doc = parse(text, name, ahead->failure);
    }
    // The release store pairs with the acquire loads of done, making doc and failure visible to a
    // thread that sees true.
    ahead->done.store(true, std::memory_order_release);
  };
  // The record is filed only once the worker has accepted the task; otherwise parseFile would find
  // one that nobody completes. The task may finish before the filing, which does no harm because
  // done is in the shared record.
  if (!textures.runOnWorker(std::move(task))) return;
  std::lock_guard lock(gAheadMutex);
  gAhead[name] = std::move(ahead);
}

// Peeks without waiting or removing: an unfinished, failed or outdated parse gives null. The
// pointer refers into the record, so use it before a parseFile, a new background request for the
// same name or forgetBackgroundParses releases that record.
const Value* parsedInBackground(std::string_view resourceName) {
  std::lock_guard lock(gAheadMutex);
  auto it = gAhead.find(resourceName);
  if (it == gAhead.end()) return nullptr;
  const Ahead& ahead = *it->second;
  if (!ahead.done.load(std::memory_order_acquire) || !ahead.failure.empty() ||
      ahead.root != FileUtils::instance().getResourceRoot())
    return nullptr;
  return &ahead.doc;
}

void forgetBackgroundParses() {
  std::lock_guard lock(gAheadMutex);
  // A task still running holds its own reference and completes into a record that no lookup can
  // find.
  gAhead.clear();
}

Value parseFile(std::string_view resourceName) {
  if (std::shared_ptr<Ahead> ahead = takeAhead(resourceName)) {
    if (!ahead->done.load(std::memory_order_acquire)) TextureCache::instance().waitForWorker();
    // Tested again after the wait; if the result is still not there, the file is read and parsed
    // on this thread as if nothing had been requested.
    if (ahead->done.load(std::memory_order_acquire)) {
      // A failed background parse is final for this call: its line is logged now and the default
      // Value returned, without a second read.
      if (!ahead->failure.empty()) logf(LogLevel::Warning, "%s", ahead->failure.c_str());
      return std::move(ahead->doc);
    }
  }
  std::string text = FileUtils::instance().getContents(resourceName, "rb");
  if (text.empty()) {
    logf(LogLevel::Warning, "%s", missingResourceLine(resourceName).c_str());
    return Value();
  }
  return parse(text, resourceName);
}

// Gathers six bits per character and emits a byte whenever eight are ready. "TWE=" has the values
// 19, 22 and 4: after two characters 12 bits give 77, after the third 10 bits give 97, and the 2
// bits left over are dropped. White space is skipped. On false, out keeps the bytes decoded so
// far.
bool decodeBase64(std::string_view text, std::vector<std::uint8_t>& out) {
  out.clear();
  std::uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=') { padding = true; continue; }
    else if (isSpace(c)) continue;
    else return false;
    if (padding) return false;  // data after the padding
    // Old bits may run off the top of acc, since at most the lowest 12 are still needed.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
    }
  }
  return true;
}

}  // namespace eng::plist
