/*
 * Turns atlas plists into named SpriteFrame objects that share their atlas's texture. The work has
 * two halves: readAtlas takes the geometry out of a parsed document without needing a picture, so
 * it can run on a worker, and Impl::install checks that geometry against the texture and fills the
 * name map. addSpriteFrames joins them, taking a result made ahead by parseInBackground when there
 * is one and parsing on the spot otherwise. The background job never touches the maps in Impl; it
 * writes into its own BackgroundParse, whose `done` flag publishes the result.
 */
#include "engine/assets/sprite_frame_cache.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "engine/assets/file_utils.h"
#include "engine/assets/plist.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/log.h"

namespace eng {

namespace {

// The numbers of "{{a,b},{c,d}}" / "{a,b}" in order; false when anything else is in the text.
bool numbersOf(std::string_view text, float* out, int count) {
  // strtod needs a terminated string, which a string_view does not promise.
  std::string s(text);
  int found = 0;
  const char* p = s.c_str();
  int depth = 0;
  // True at the start and after a comma, false after a number, so "{1 2}" and "{,1}" both fail.
  // Braces are checked for balance, not position: "{1,2,3,4}" reads like "{{1,2},{3,4}}".
  bool expectNumber = true;
  while (*p) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++p;
    } else if (c == '{') {
      ++depth;
      ++p;
    } else if (c == '}') {
      if (--depth < 0) return false;
      ++p;
    } else if (c == ',') {
      if (expectNumber) return false;
      expectNumber = true;
      ++p;
    } else {
      // The test against `count` comes before the write below, so `out` is never overrun by extra
      // numbers.
      if (!expectNumber || depth == 0 || found == count) return false;
      char* end = nullptr;
      double v = std::strtod(p, &end);
      // strtod also accepts "inf" and "nan", which are no use as coordinates; end == p means that
      // no number stood here.
      if (end == p || !std::isfinite(v)) return false;
      out[found++] = static_cast<float>(v);
      expectNumber = false;
      p = end;
    }
  }
  // Refuses an unclosed brace, too few numbers and a trailing comma: "{1,2,}" ends with
  // expectNumber still true.
  return depth == 0 && found == count && !expectNumber;
}

// Keeps the slash so that a file name can be appended directly: "ui/menu.plist" gives "ui/", and a
// name without a slash gives an empty string.
std::string directoryOf(std::string_view name) {
  auto slash = name.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string withPngExtension(std::string_view name) {
  auto slash = name.find_last_of('/');
  auto dot = name.find_last_of('.');
  // A dot counts as the start of an extension only after the last slash: "ui/menu.plist" becomes
  // "ui/menu.png", but "v1.2/menu" becomes "v1.2/menu.png".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) name = name.substr(0, dot);
  return std::string(name) + ".png";
}

}  // namespace

// `out` is written only after the whole text has been accepted, so a failure leaves the caller's
// value as it was. The point and size readers below keep the same rule.
bool parsePlistRect(std::string_view text, Rect& out) {
  float v[4];
  if (!numbersOf(text, v, 4)) return false;
  out = Rect(v[0], v[1], v[2], v[3]);
  return true;
}

bool parsePlistPoint(std::string_view text, Vec2& out) {
  float v[2];
  if (!numbersOf(text, v, 2)) return false;
  out = Vec2(v[0], v[1]);
  return true;
}

bool parsePlistSize(std::string_view text, Size& out) {
  float v[2];
  if (!numbersOf(text, v, 2)) return false;
  out = Size(v[0], v[1]);
  return true;
}

namespace {

// An atlas read from its plist, before it meets its picture (so it can be made on any thread).
struct ParsedFrame {
  // Filled in for refused entries too, because install names the first of them in its log line.
  std::string name;
  bool ok = false;  // an entry whose geometry was read
  SpriteFrame frame;
  std::vector<std::string> aliases;
};

struct ParsedAtlas {
  bool readable = false;  // the plist was read and parsed
  std::string failure;    // else the log line saying why, when it is still to be written
  bool isAtlas = false;   // it has a "frames" dictionary
  std::vector<ParsedFrame> frames;
};

// A parse on the worker: `done` is set once `atlas` is written.
struct BackgroundParse {
  std::atomic<bool> done{false};
  ParsedAtlas atlas;
};

}  // namespace

struct SpriteFrameCache::Impl {
  // An alias maps to the same SpriteFrame object as the main name. std::less<> lets a string_view
  // be looked up without building a string.
  std::map<std::string, std::shared_ptr<SpriteFrame>, std::less<>> frames;
  std::set<std::string, std::less<>> plists;
  // Parses asked for and not yet taken by addSpriteFrames. The job shares ownership, so erasing an
  // entry while it runs does not free what it writes to.
  std::map<std::string, std::shared_ptr<BackgroundParse>, std::less<>> background;

  bool install(std::string_view plistName, ParsedAtlas atlas, const std::shared_ptr<Texture>& texture);
};

SpriteFrameCache::SpriteFrameCache() : impl_(std::make_unique<Impl>()) {}
SpriteFrameCache::~SpriteFrameCache() = default;

SpriteFrameCache& SpriteFrameCache::instance() {
  static SpriteFrameCache cache;
  return cache;
}

namespace {

// Reads one frame entry in whichever key set it uses; false when its geometry is missing or malformed.
bool readFrame(const plist::Value& d, SpriteFrame& f) {
  // The keys present decide the layout; the metadata's "format" number is not consulted.
  if (const plist::Value* frame = d.find("frame")) {  // formats 1 and 2
    if (!parsePlistRect(frame->asString(), f.rect)) return false;
    f.rotated = d["rotated"].asBool(false);
    // An absent offset keeps the default, but one that is present and malformed refuses the whole
    // entry.
    if (const plist::Value* o = d.find("offset"); o && !parsePlistPoint(o->asString(), f.offset)) return false;
    f.originalSize = f.rect.size;
    if (const plist::Value* s = d.find("sourceSize"); s && !parsePlistSize(s->asString(), f.originalSize))
      return false;
    return true;
  }
  if (const plist::Value* rect = d.find("textureRect")) {  // format 3
    if (!parsePlistRect(rect->asString(), f.rect)) return false;
    f.rotated = d["textureRotated"].asBool(false);
    if (const plist::Value* o = d.find("spriteOffset"); o && !parsePlistPoint(o->asString(), f.offset)) return false;
    f.originalSize = f.rect.size;
    if (const plist::Value* s = d.find("spriteSourceSize"); s && !parsePlistSize(s->asString(), f.originalSize))
      return false;
    return true;
  }
  // Format 0: plain numbers.
  const plist::Value *x = d.find("x"), *y = d.find("y"), *w = d.find("width"), *h = d.find("height");
  // Real number values are demanded here: a string such as "12" is refused although asReal could
  // convert it.
  if (!x || !y || !w || !h || !x->isNumber() || !y->isNumber() || !w->isNumber() || !h->isNumber()) return false;
  f.rect = Rect(static_cast<float>(x->asReal()), static_cast<float>(y->asReal()), static_cast<float>(w->asReal()),
                static_cast<float>(h->asReal()));
  f.rotated = false;
  f.offset = Vec2(static_cast<float>(d["offsetX"].asReal()), static_cast<float>(d["offsetY"].asReal()));
  // Without an original size the stored size stands in: a width of 30 and no "originalWidth" gives
  // 30.
  f.originalSize = Size(static_cast<float>(d["originalWidth"].asReal(w->asReal())),
                        static_cast<float>(d["originalHeight"].asReal(h->asReal())));
  return true;
}

// The frame's pixels must lie inside the texture: renderers sample them without further checks.
bool insideTexture(const SpriteFrame& f, const Texture& t) {
  // rect.size is the unrotated size, so a rotated frame swaps its sides. A rotated 30x20 frame at
  // x = 100 spans 20 pixels and ends at 120, inside a 128 pixel wide texture; unrotated it would
  // end at 130 and be refused.
  float w = f.rotated ? f.rect.size.height : f.rect.size.width;
  float h = f.rotated ? f.rect.size.width : f.rect.size.height;
  return std::isfinite(f.rect.origin.x) && std::isfinite(f.rect.origin.y) && f.rect.origin.x >= 0 &&
         f.rect.origin.y >= 0 && w >= 0 && h >= 0 && f.rect.origin.x + w <= static_cast<float>(t.getWidth()) &&
         f.rect.origin.y + h <= static_cast<float>(t.getHeight());
}

}  // namespace

namespace {
// Declared ahead because addSpriteFramesWithFile calls it before its definition.
ParsedAtlas readAtlas(const plist::Value& doc);
}  // namespace

bool SpriteFrameCache::addSpriteFramesWithFile(std::string_view plistName) {
  // The document is needed here in any case, since its metadata may name the picture.
  plist::Value doc = plist::parseFile(plistName);
  if (!doc) return false;  // the parser has logged
  const plist::Value& meta = doc["metadata"];
  std::string picture = meta["realTextureFileName"].asString();
  if (picture.empty()) picture = meta["textureFileName"].asString();
  // A name from the metadata is taken relative to the plist's own directory.
  picture = picture.empty() ? withPngExtension(plistName) : directoryOf(plistName) + picture;
  std::shared_ptr<Texture> texture = TextureCache::instance().addImage(picture);
  if (!texture) return false;  // the texture cache has logged
  // A parse made ahead goes through addSpriteFrames, which removes it from the map; installing
  // directly would leave it there for a later call to pick up.
  if (impl_->background.find(plistName) != impl_->background.end()) return addSpriteFrames(plistName, std::move(texture));
  return impl_->install(plistName, readAtlas(doc), texture);  // the document read above, not read again
}

bool SpriteFrameCache::addSpriteFramesWithFile(std::string_view plistName, std::string_view textureName) {
  std::shared_ptr<Texture> texture = TextureCache::instance().addImage(textureName);
  if (!texture) return false;
  return addSpriteFrames(plistName, std::move(texture));
}

namespace {

ParsedAtlas readAtlas(const plist::Value& doc) {
  ParsedAtlas atlas;
  atlas.readable = true;
  const plist::Value& frames = doc["frames"];
  // isAtlas stays false here and install writes the log line, so nothing is logged from a worker.
  if (!frames.isDict()) return atlas;
  atlas.isAtlas = true;
  atlas.frames.reserve(frames.size());
  for (const auto& [name, entry] : frames.dict()) {
    ParsedFrame& f = atlas.frames.emplace_back();
    f.name = name;
    f.ok = entry.isDict() && readFrame(entry, f.frame);
    // The refused entry stays in the list so that install can count and report it.
    if (!f.ok) continue;
    for (const auto& alias : entry["aliases"].array()) {
      std::string a = alias.asString();
      if (!a.empty()) f.aliases.push_back(std::move(a));
    }
  }
  return atlas;
}

ParsedAtlas parseNow(std::string_view plistName) {
  plist::Value doc = plist::parseFile(plistName);
  if (!doc) return ParsedAtlas{};  // the parser has logged
  return readAtlas(doc);
}

}  // namespace

// The picture-dependent half, shared by direct and background parses. It returns true when at
// least one frame was stored, even if others were skipped.
bool SpriteFrameCache::Impl::install(std::string_view plistName, ParsedAtlas atlas,
                                     const std::shared_ptr<Texture>& texture) {
  if (!atlas.readable) {
    // An empty `failure` means that parseFile has already written the line, so a second one is
    // avoided.
    if (!atlas.failure.empty()) logf(LogLevel::Warning, "%s", atlas.failure.c_str());
    return false;
  }
  if (!atlas.isAtlas) {
    logf(LogLevel::Warning, "sprite frames: %.*s has no \"frames\" dictionary; it is not an atlas.",
         static_cast<int>(plistName.size()), plistName.data());
    return false;
  }
  int added = 0, rejected = 0;
  std::string firstRejected;
  for (ParsedFrame& parsed : atlas.frames) {
    if (!parsed.ok || !insideTexture(parsed.frame, *texture)) {
      // The post-increment makes this true for the first refusal only, whose name goes into the
      // log line.
      if (rejected++ == 0) firstRejected = parsed.name;
      continue;
    }
    auto frame = std::make_shared<SpriteFrame>(std::move(parsed.frame));
    frame->texture = texture;
    frame->name = parsed.name;
    // Aliases go in before the last line moves `frame` away. Assignment replaces an existing name,
    // so the later atlas or entry wins, while holders of the old frame keep theirs alive.
    for (std::string& alias : parsed.aliases) frames[std::move(alias)] = frame;
    frames[std::move(parsed.name)] = std::move(frame);
    ++added;
  }
  if (rejected > 0)
    logf(LogLevel::Warning,
         "sprite frames: %.*s: %d frame(s) skipped, first \"%s\" (malformed or outside the %dx%d picture %s).",
         static_cast<int>(plistName.size()), plistName.data(), rejected, firstRejected.c_str(), texture->getWidth(),
         texture->getHeight(), texture->getPath().c_str());
  // Both counts are zero only for an empty dictionary; when every frame was refused, the warning
  // above has already been written.
  if (added == 0 && rejected == 0)
    logf(LogLevel::Warning, "sprite frames: %.*s holds no frames.", static_cast<int>(plistName.size()),
         plistName.data());
  if (added == 0) return false;
  plists.emplace(plistName);
  return true;
}

bool SpriteFrameCache::addSpriteFrames(std::string_view plistName, std::shared_ptr<Texture> texture) {
  if (!texture) return false;
  auto it = impl_->background.find(plistName);
  if (it == impl_->background.end()) return impl_->install(plistName, parseNow(plistName), texture);
  // Taken out of the map before use, so a result serves one call and the next one parses the file
  // afresh.
  std::shared_ptr<BackgroundParse> parse = std::move(it->second);
  impl_->background.erase(it);
  // The worker runs jobs in order, so a parse asked for before its picture is done by the picture's
  // arrival; anything else (a picture that was cached already) waits for it here.
  if (!parse->done.load(std::memory_order_acquire)) TextureCache::instance().waitForWorker();
  // If the job has still not finished after the wait, the plist is parsed here instead.
  if (!parse->done.load(std::memory_order_acquire)) return impl_->install(plistName, parseNow(plistName), texture);
  return impl_->install(plistName, std::move(parse->atlas), texture);
}

void SpriteFrameCache::parseInBackground(std::string_view plistName) {
  TextureCache& textures = TextureCache::instance();
  if (textures.getAsyncMode() != TextureCache::AsyncMode::Worker) return;
  std::string name(plistName);
  auto parse = std::make_shared<BackgroundParse>();
  // ResourceRead and the missing-file line are made on the calling thread, and `name` is an owned
  // copy because the caller's view may be gone when the job runs. Just take() and the parsing
  // happen in the job.
  auto task = [parse, name, file = ResourceRead(name), missing = plist::missingResourceLine(name)]() mutable {
    const std::string text = file.take();
    ParsedAtlas atlas;
    if (text.empty()) {
      atlas.failure = std::move(missing);
    } else {
      std::string failure;
      // This overload hands the log line back instead of writing it; install writes it when the
      // result is used.
      plist::Value doc = plist::parse(text, name, failure);
      if (doc) {
        atlas = readAtlas(doc);
      } else {
        atlas.failure = std::move(failure);
      }
    }
    parse->atlas = std::move(atlas);
    // Must come after the atlas is stored: the release pairs with the acquire loads in
    // addSpriteFrames, so whoever sees `done` also sees the complete atlas.
    parse->done.store(true, std::memory_order_release);
  };
  // The job holds its own copy of the pointer, so moving this one is fine. A job that was not
  // accepted leaves no entry, and addSpriteFrames then parses for itself.
  if (textures.runOnWorker(std::move(task))) impl_->background[name] = std::move(parse);
}

std::shared_ptr<SpriteFrame> SpriteFrameCache::getSpriteFrameByName(std::string_view name) const {
  auto it = impl_->frames.find(name);
  return it == impl_->frames.end() ? nullptr : it->second;
}

void SpriteFrameCache::addSpriteFrame(std::shared_ptr<SpriteFrame> frame, std::string_view name) {
  // A null frame is ignored. The map key is `name`; the frame's own name field is left unchanged.
  if (frame) impl_->frames[std::string(name)] = std::move(frame);
}

bool SpriteFrameCache::isPlistLoaded(std::string_view plistName) const {
  return impl_->plists.find(plistName) != impl_->plists.end();
}

std::size_t SpriteFrameCache::frameCount() const { return impl_->frames.size(); }

void SpriteFrameCache::removeAll() {
  // Frames still held elsewhere live on through their shared pointers, and a job still running
  // finishes into a result nobody collects.
  impl_->frames.clear();
  impl_->plists.clear();
  impl_->background.clear();
}

}  // namespace eng
