/*
 * Turns the text description of a bitmap font into glyph and kerning tables and keeps the fonts by
 * name. loadBitmapFont looks in the cache first, then for a result parsed ahead on the worker, and
 * otherwise reads and parses the file itself; only then does it load the page pictures and store
 * the font. The background call does the reading and parsing alone and leaves pictures and logging
 * to loadBitmapFont. gFontMutex guards both maps and is held for lookups and inserts, not while a
 * font is read, parsed or waited for.
 */
#include "engine/assets/bitmap_font.h"

#include <atomic>
#include <map>
#include <string>
#include <mutex>

#include "engine/assets/file_utils.h"
#include "engine/assets/kv_line.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/log.h"

namespace eng {

namespace {

// Counts and sizes beyond these are taken as damage, not as a font.
constexpr long long kMaxPages = 64;
constexpr long long kMaxCount = 1 << 20;
constexpr long long kMaxCoord = 1 << 16;

// The result points into `fields` and is good only until the next kv::split refills that list; a
// repeated key yields its first value.
const kv::Field* findField(const std::vector<kv::Field>& fields, std::string_view key) {
  for (const auto& f : fields)
    if (f.hasKey && f.key == key) return &f;
  return nullptr;
}

}  // namespace

std::shared_ptr<BitmapFont> BitmapFont::parse(std::string_view text, std::string_view sourceName) {
  std::string failure;
  std::shared_ptr<BitmapFont> font = parse(text, sourceName, failure);
  if (!failure.empty()) logf(LogLevel::Error, "%s", failure.c_str());
  return font;
}

std::shared_ptr<BitmapFont> BitmapFont::parse(std::string_view text, std::string_view sourceName,
                                              std::string& failure) {
  failure.clear();
  auto font = std::make_shared<BitmapFont>();
  std::vector<kv::Field> fields;
  std::string error;
  int lineNo = 0;
  bool haveCommon = false;
  long long pages = 0, charsDeclared = -1, charLines = 0, kernDeclared = -1, kernLines = 0;
  std::vector<bool> pageSeen;

  auto fail = [&](const std::string& why) {
    failure = "bitmap font " + std::string(sourceName) + ":" + std::to_string(lineNo) + ": " + why;
    return nullptr;
  };
  auto getInt = [&](std::string_view key, long long& v, bool required, long long lo, long long hi) {
    const kv::Field* f = findField(fields, key);
    // An absent optional key leaves v alone and counts as success, so the caller's preset stands,
    // such as page = 0.
    if (!f) {
      if (required) error = "missing " + std::string(key);
      return !required;
    }
    if (!kv::toInt(f->value, v) || v < lo || v > hi) {
      error = "bad value of " + std::string(key);
      return false;
    }
    return true;
  };

  if (text.empty()) return fail("empty file");
  if (text.back() != '\n') {
    lineNo = 1;
    for (char c : text) lineNo += c == '\n';
    return fail("last line is cut off");
  }

  std::string_view line;
  for (std::size_t pos = 0; kv::nextLine(text, pos, line);) {
    ++lineNo;
    if (!kv::split(line, fields, error)) return fail(error);
    if (fields.empty()) continue;
    if (fields[0].hasKey) return fail("line starts with a value");
    const std::string& tag = fields[0].value;
    if (tag == "common") {
      if (haveCommon) return fail("second common line");
      haveCommon = true;
      long long lh = 0, base = 0;
      if (!getInt("lineHeight", lh, true, 1, kMaxCoord) || !getInt("base", base, false, -kMaxCoord, kMaxCoord) ||
          !getInt("pages", pages, false, 0, kMaxPages))
        return fail(error);
      if (!findField(fields, "pages")) pages = 1;
      font->lineHeight_ = static_cast<float>(lh);
      font->base_ = static_cast<float>(base);
      font->pageFiles_.assign(static_cast<std::size_t>(pages), std::string());
      pageSeen.assign(static_cast<std::size_t>(pages), false);
    } else if (tag == "page") {
      if (!haveCommon) return fail("page before common");
      long long id = 0;
      if (!getInt("id", id, true, 0, pages - 1)) return fail(error);
      const kv::Field* file = findField(fields, "file");
      if (!file || file->value.empty()) return fail("page without a file");
      if (pageSeen[static_cast<std::size_t>(id)]) return fail("page id repeated");
      pageSeen[static_cast<std::size_t>(id)] = true;
      font->pageFiles_[static_cast<std::size_t>(id)] = file->value;
    } else if (tag == "chars") {
      if (charsDeclared >= 0) return fail("second chars line");
      if (!getInt("count", charsDeclared, true, 0, kMaxCount)) return fail(error);
    } else if (tag == "char") {
      if (!haveCommon) return fail("char before common");
      long long id, x, y, w, h, xo, yo, xa, page = 0;
      if (!getInt("id", id, true, 0, 0x10FFFF) || !getInt("x", x, true, 0, kMaxCoord) ||
          !getInt("y", y, true, 0, kMaxCoord) || !getInt("width", w, true, 0, kMaxCoord) ||
          !getInt("height", h, true, 0, kMaxCoord) || !getInt("xoffset", xo, true, -kMaxCoord, kMaxCoord) ||
          !getInt("yoffset", yo, true, -kMaxCoord, kMaxCoord) ||
          !getInt("xadvance", xa, true, -kMaxCoord, kMaxCoord) || !getInt("page", page, false, 0, kMaxPages))
        return fail(error);
      // getInt has only checked the fixed limit; this holds the page below the declared count, so
      // it stays a valid index into pages_.
      if (page >= pages) return fail("char on a page that does not exist");
      if (++charLines > kMaxCount) return fail("too many chars");
      BMGlyph g;
      g.source = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
      g.xOffset = static_cast<float>(xo);
      g.yOffset = static_cast<float>(yo);
      g.xAdvance = static_cast<float>(xa);
      g.page = static_cast<int>(page);
      // A repeated id replaces the earlier glyph, yet both lines count towards the total checked
      // at the end.
      font->glyphs_[static_cast<std::uint32_t>(id)] = g;
    } else if (tag == "kernings") {
      if (kernDeclared >= 0) return fail("second kernings line");
      if (!getInt("count", kernDeclared, true, 0, kMaxCount)) return fail(error);
    } else if (tag == "kerning") {
      long long a, b, amount;
      if (!getInt("first", a, true, 0, 0x10FFFF) || !getInt("second", b, true, 0, 0x10FFFF) ||
          !getInt("amount", amount, true, -kMaxCoord, kMaxCoord))
        return fail(error);
      if (++kernLines > kMaxCount) return fail("too many kernings");
      // Both code points are at most 0x10FFFF, so the pair fits in one key, the first in the upper
      // 32 bits; kerning() has to pack it the same way. The pair 65 and 86 gives 65 * 2^32 + 86.
      font->kernings_[(static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint64_t>(b)] =
          static_cast<float>(amount);
    }
    // Other lines (info, generator extras) carry nothing the drawing needs.
  }
  if (!haveCommon) return fail("no common line");
  for (std::size_t i = 0; i < pageSeen.size(); ++i)
    if (!pageSeen[i]) return fail("page " + std::to_string(i) + " is not described");
  if (charsDeclared < 0) return fail("no chars line");
  if (charsDeclared != charLines)
    return fail("chars count " + std::to_string(charsDeclared) + " but " + std::to_string(charLines) +
                " char lines");
  if (kernDeclared >= 0 && kernDeclared != kernLines)
    return fail("kernings count " + std::to_string(kernDeclared) + " but " + std::to_string(kernLines) +
                " kerning lines");
  // One empty slot per page, so page() returns null even for a valid index until loadPages has
  // run.
  font->pages_.assign(font->pageFiles_.size(), nullptr);
  return font;
}

const BMGlyph* BitmapFont::glyph(std::uint32_t codePoint) const {
  auto it = glyphs_.find(codePoint);
  return it == glyphs_.end() ? nullptr : &it->second;
}

float BitmapFont::kerning(std::uint32_t first, std::uint32_t second) const {
  if (kernings_.empty()) return 0.f;
  auto it = kernings_.find((static_cast<std::uint64_t>(first) << 32) | second);
  return it == kernings_.end() ? 0.f : it->second;
}

const Texture* BitmapFont::page(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) return nullptr;
  return pages_[static_cast<std::size_t>(index)].get();
}

bool BitmapFont::loadPages(std::string_view fntName) {
  std::string folder;
  // Page files are named relative to the font: fonts/a.fnt gives the folder fonts/, slash
  // included; a name without a slash leaves it empty.
  if (auto slash = fntName.rfind('/'); slash != std::string_view::npos) folder = fntName.substr(0, slash + 1);
  bool all = true;
  pages_.assign(pageFiles_.size(), nullptr);
  for (std::size_t i = 0; i < pageFiles_.size(); ++i) {
    pages_[i] = TextureCache::instance().addImage(folder + pageFiles_[i]);
    all = all && pages_[i] != nullptr;
  }
  return all;
}

namespace {
std::mutex gFontMutex;
std::map<std::string, std::shared_ptr<BitmapFont>, std::less<>> gFonts;

// A font read and parsed on the worker: the rest is written before `done` is set.
struct AheadFont {
  std::string root;  // the resource root it was asked under
  std::atomic<bool> done{false};
  bool missing = false;
  std::shared_ptr<BitmapFont> font;
  std::string failure;
};
std::map<std::string, std::shared_ptr<AheadFont>, std::less<>> gAhead;  // under gFontMutex

std::string missingLine(std::string_view name) {
  return "bitmap font " + std::string(name) + ": missing or empty";
}
}  // namespace

std::shared_ptr<BitmapFont> loadBitmapFont(std::string_view name) {
  std::shared_ptr<AheadFont> ahead;
  {
    std::lock_guard lock(gFontMutex);
    // The entry may hold null: a font that failed is remembered too, so it is neither read nor
    // logged again until the cache is cleared.
    if (auto it = gFonts.find(name); it != gFonts.end()) return it->second;
    if (auto it = gAhead.find(name); it != gAhead.end()) {
      ahead = std::move(it->second);
      gAhead.erase(it);
      // The same name may mean another file under a new root, so a result asked for under the old
      // one is dropped.
      if (ahead->root != FileUtils::instance().getResourceRoot()) ahead = nullptr;
    }
  }
  // The acquire pairs with the release store on the worker, so once `done` reads true the other
  // fields are complete and can be read without the lock. If the flag is still unset after the
  // wait, the font is read here instead.
  if (ahead && !ahead->done.load(std::memory_order_acquire)) TextureCache::instance().waitForWorker();
  if (ahead && !ahead->done.load(std::memory_order_acquire)) ahead = nullptr;
  std::shared_ptr<BitmapFont> font;
  std::string failure;
  if (ahead) {
    failure = ahead->missing ? missingLine(name) : std::move(ahead->failure);
    font = std::move(ahead->font);
  } else {
    const std::string text = FileUtils::instance().getContents(name, "r");
    if (text.empty()) {
      failure = missingLine(name);
    } else {
      font = BitmapFont::parse(text, name, failure);
    }
  }
  if (!failure.empty()) logf(LogLevel::Error, "%s", failure.c_str());
  // The font is still cached and returned, with null for the page that did not load.
  if (font && !font->loadPages(name))
    logf(LogLevel::Warning, "bitmap font %.*s: a page picture is missing", static_cast<int>(name.size()), name.data());
  std::lock_guard lock(gFontMutex);
  // emplace keeps an entry that another call added while the lock was free; this call still
  // returns its own font.
  gFonts.emplace(std::string(name), font);
  return font;
}

void loadBitmapFontInBackground(std::string_view name) {
  TextureCache& textures = TextureCache::instance();
  if (textures.getAsyncMode() != TextureCache::AsyncMode::Worker) return;
  {
    std::lock_guard lock(gFontMutex);
    if (gFonts.find(name) != gFonts.end() || gAhead.find(name) != gAhead.end()) return;
  }
  auto ahead = std::make_shared<AheadFont>();
  ahead->root = FileUtils::instance().getResourceRoot();
  // The ResourceRead is created on the calling thread and its text taken on the worker. Failures
  // go into `ahead` rather than the log; loadBitmapFont writes them when it picks the font up.
  auto task = [ahead, name = std::string(name), file = ResourceRead(name, "r")]() mutable {
    const std::string text = file.take();
    ahead->missing = text.empty();
    if (!ahead->missing) ahead->font = BitmapFont::parse(text, name, ahead->failure);
    ahead->done.store(true, std::memory_order_release);
  };
  // If the task is not accepted nothing is recorded, and loadBitmapFont reads the file itself.
  if (!textures.runOnWorker(std::move(task))) return;
  std::lock_guard lock(gFontMutex);
  // The task may already have finished by now; both sides share the AheadFont, so the order does
  // not matter.
  gAhead[std::string(name)] = std::move(ahead);
}

void clearBitmapFontCache() {
  std::lock_guard lock(gFontMutex);
  // Fonts still held by callers live on through their shared_ptr, and a running task keeps its
  // AheadFont the same way.
  gFonts.clear();
  gAhead.clear();
}

}  // namespace eng
