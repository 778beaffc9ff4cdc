#include "Classes/Config/GameStringData.h"

#include <tinyxml.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>

#include "engine/assets/file_utils.h"
#include "engine/core/float_chars.h"

namespace {

const char kTopElement[] = "data";

// TinyXML parses nested elements recursively; a hostile file of a few hundred thousand open tags would
// exhaust the stack. Our files are two levels deep, so anything nested far deeper is treated as unreadable.
constexpr int kMaxNesting = 256;

// Longer than any UTF-8 sequence the parser may step over.
constexpr std::size_t kEndPadding = 16;

bool nestingWithinLimit(const std::string& bytes) {
  const std::size_t n = bytes.size();
  int depth = 0;
  std::size_t i = 0;
  while (i < n) {
    if (bytes[i] != '<') {
      ++i;
      continue;
    }
    if (bytes.compare(i, 4, "<!--") == 0 || bytes.compare(i, 9, "<![CDATA[") == 0) {
      const bool comment = bytes[i + 2] == '-';
      const std::size_t close = bytes.find(comment ? "-->" : "]]>", i + 4);
      if (close == std::string::npos) return true;
      i = close + 3;
      continue;
    }
    // Find the end of this tag, skipping quoted attribute values.
    std::size_t j = i + 1;
    char quote = 0;
    while (j < n) {
      const char c = bytes[j];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>' || c == '<') {
        break;
      }
      ++j;
    }
    const char kind = i + 1 < n ? bytes[i + 1] : '\0';
    const bool selfClosing = j < n && bytes[j] == '>' && bytes[j - 1] == '/';
    if (kind == '/') {
      if (depth > 0) --depth;
    } else if (kind != '!' && kind != '?' && !selfClosing) {
      if (++depth > kMaxNesting) return false;
    }
    i = (j < n && bytes[j] == '>') ? j + 1 : j;
  }
  return true;
}

const char* attr(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v != nullptr ? v : "";
}

int numberAttr(const TiXmlElement* e, const char* name) { return ParseConfNumber(e->Attribute(name)); }

const char* entryName(ConfFile file) { return file == ConfFile::Error ? "Error" : "Param"; }

}  // namespace

int ParseConfNumber(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const char* start = p;
  long long intDigits = 0;  // significant digits before the point, to tell overflow from underflow
  bool leadingZeros = true;
  bool anyDigit = false;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    anyDigit = true;
    if (*p != '0') leadingZeros = false;
    if (!leadingZeros) ++intDigits;
    ++p;
  }
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      anyDigit = true;
      ++p;
    }
  }
  if (!anyDigit) return 0;
  long long exponent = 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool expNegative = false;
    if (*q == '+' || *q == '-') {
      expNegative = *q == '-';
      ++q;
    }
    if (std::isdigit(static_cast<unsigned char>(*q))) {
      while (std::isdigit(static_cast<unsigned char>(*q))) {
        if (exponent < 1000000) exponent = exponent * 10 + (*q - '0');
        ++q;
      }
      if (expNegative) exponent = -exponent;
      p = q;
    }
  }
  double value = 0.0;
  const auto result = eng::fromCharsFloat(start, p, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double means far outside the int range; too small means 0.
    if (intDigits + exponent > 0) return negative ? INT_MIN : INT_MAX;
    return 0;
  }
  if (result.ec != std::errc()) return 0;
  if (negative) value = -value;
  if (!(value > static_cast<double>(INT_MIN) - 1.0)) return INT_MIN;
  if (!(value < static_cast<double>(INT_MAX) + 1.0)) return INT_MAX;
  return static_cast<int>(value);  // truncates toward zero
}

const char* GameStringData::FileName(ConfFile file) {
  switch (file) {
    case ConfFile::StringData: return "xml/stringdata.xml";
    case ConfFile::Conf: return "xml/conf.xml";
    case ConfFile::Error: return "xml/error.xml";
    case ConfFile::StartType: return "xml/starttype.xml";
    case ConfFile::StartType1Pos: return "xml/starttype1pos.xml";
    case ConfFile::GameLogic: return "xml/gamelogic.xml";
  }
  return "";
}

bool GameStringData::LoadFromBuffer(ConfFile file, const std::string& bytes) {
  if (!nestingWithinLimit(bytes)) return false;
  // The parser steps over a whole UTF-8 sequence once it sees its lead byte, even when the text ends
  // inside it, and would then read past the end of the buffer. Zero bytes after the end stop it there.
  std::string text;
  text.reserve(bytes.size() + kEndPadding);
  text.append(bytes);
  text.append(kEndPadding, '\0');
  TiXmlDocument doc;
  // A parse error leaves what was read before it in the document; those entries are kept.
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* top = doc.FirstChildElement(kTopElement);
  if (top == nullptr) return false;
  for (const TiXmlElement* e = top->FirstChildElement(entryName(file)); e != nullptr; e = e->NextSiblingElement()) {
    switch (file) {
      case ConfFile::StringData:
        stringTable[numberAttr(e, "Key")] = attr(e, "Name");
        break;
      case ConfFile::Conf:
        serverIp = attr(e, "IP");
        break;
      case ConfFile::Error: {
        _tagErrorInfo info;
        info.id = numberAttr(e, "ID");
        info.name = attr(e, "Name");
        info.des = attr(e, "Des");
        errorTable[info.id] = std::move(info);
        break;
      }
      case ConfFile::StartType: {
        _tagWeights w;
        w.id = numberAttr(e, "ID");
        w.weight = numberAttr(e, "Weights");
        weightsList.push_back(w);
        break;
      }
      case ConfFile::StartType1Pos: {
        _tagStarPos pos;
        pos.row = numberAttr(e, "y");
        pos.col = numberAttr(e, "x");
        starPos1List.push_back(pos);
        break;
      }
      case ConfFile::GameLogic: {
        _tagLogicConfData d;
        d.value = numberAttr(e, "value");
        d.name = attr(e, "name");
        logicConfList.push_back(std::move(d));
        break;
      }
    }
  }
  return true;
}

void GameStringData::LoadConf() {
  const ConfFile order[] = {ConfFile::StringData, ConfFile::Conf,          ConfFile::Error,
                            ConfFile::StartType,  ConfFile::StartType1Pos, ConfFile::GameLogic};
  for (ConfFile file : order) {
    const std::string bytes = eng::FileUtils::instance().getContents(FileName(file), "r");
    const bool found = LoadFromBuffer(file, bytes);
    // Without the texts or the server address the rest is not worth reading.
    if (!found && (file == ConfFile::StringData || file == ConfFile::Conf)) return;
  }
}

void GameStringData::Clear() {
  stringTable.clear();
  serverIp.clear();
  errorTable.clear();
  weightsList.clear();
  starPos1List.clear();
  logicConfList.clear();
}

const std::string& GameStringData::GetData(int id) const {
  static const std::string kNone;
  auto it = stringTable.find(id);
  return it != stringTable.end() ? it->second : kNone;
}

std::string GameStringData::GetErrorDes(int id) const {
  auto it = errorTable.find(id);
  return it != errorTable.end() ? it->second.des : std::string();
}

int GameStringData::GetConfData(const std::string& name) const {
  for (const _tagLogicConfData& d : logicConfList) {
    if (d.name == name) return d.value;
  }
  return 0;
}

int GameStringData::GetConfData(const char* name) const {
  if (name == nullptr) return 0;
  return GetConfData(std::string(name));
}

GameStringData* getGameStringData() {
  static GameStringData instance;
  return &instance;
}
