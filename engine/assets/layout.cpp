/*
 * Turns an indented text description into a tree of UI nodes and, when it has a timeline section,
 * into keyframe animation for that tree. parseText builds a flat LayoutDoc; buildNode walks it to
 * create fresh nodes, and Timeline shares its track data without copying it. Documents pass
 * through two maps guarded by one mutex: gBackground holds parses handed to the worker, and
 * loadDoc moves each result into gCache, where failures are kept too. During playback step
 * advances a fractional frame, and applyTracks finds the named nodes and writes the interpolated
 * values into them.
 */
#include "engine/assets/layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture_cache.h"
#include "engine/assets/kv_line.h"
#include "engine/platform/log.h"
#include "engine/render/text_rasterizer.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace eng {

namespace {

// The kind decides which extra keys applyKey accepts on a node line and which class buildNode
// creates.
enum class Kind { Node, Sprite, Button, Text, TextBMFont };
// Position is the one property that uses both numbers of a key; the others leave the second at 0.
enum class Prop { X, Y, Position, Scale, ScaleX, ScaleY, Rotation, Opacity, Visible };

constexpr int kMaxDepth = 64;  // deeper trees are taken as damage (and would recurse deeply when built)

// One node line as parsed. The has... flags tell a value that was written from a default, so that
// buildNode can leave alone what the created node set up for itself, such as the size it got from
// its picture.
struct NodeSpec {
  Kind kind = Kind::Node;
  std::string name;
  float x = 0.f, y = 0.f;
  bool hasAnchorX = false, hasAnchorY = false;
  float anchorX = 0.f, anchorY = 0.f;
  bool hasScale = false, hasScaleX = false, hasScaleY = false;
  float scale = 1.f, scaleX = 1.f, scaleY = 1.f;
  float rotation = 0.f;
  int opacity = 255;
  bool visible = true;
  int tag = kNoTag;
  int z = 0;
  bool hasWidth = false, hasHeight = false;
  float width = 0.f, height = 0.f;
  bool hasColour = false;
  Color3B colour;
  // Sprite
  std::string file, frame;
  bool flipX = false, flipY = false;
  // Button
  std::string normal, pressed, disabled, title;
  float titleSize = 32.f;
  bool enabled = true;
  // Text, TextBMFont
  std::string text, font, fnt;
  float size = 24.f;
  // Indices into LayoutDoc::nodes, not pointers, because that vector reallocates while the parse
  // is still adding nodes.
  std::vector<std::size_t> children;
};

}  // namespace

// What the parser guarantees here and playback relies on: each track has at least one key, its
// frames rise strictly, and they lie within 0..duration. It is const once parsed, so several
// timelines can share it.
struct Timeline::Data {
  struct Key {
    int frame;
    float a, b;  // b: y of a position
  };
  struct Track {
    std::string node;
    Prop prop;
    std::vector<Key> keys;
  };
  int duration = 0;
  // A factor on the base rate of 60 frames a second, above 0 when it comes from a file.
  float speed = 1.f;
  std::vector<Track> tracks;
};

struct LayoutDoc {
  // Parents come before their children, in the order of the lines.
  std::vector<NodeSpec> nodes;  // nodes[0] is the root
  std::shared_ptr<const Timeline::Data> timeline;
};

namespace {

bool toBool(std::string_view s, bool& v) {
  if (s == "true" || s == "1") return v = true, true;
  if (s == "false" || s == "0") return v = false, true;
  return false;
}

// The value is read as long long and checked before it is narrowed, so 300 for an opacity is
// refused rather than cut down. On failure v keeps its old value.
bool toIntIn(std::string_view s, int& v, long long lo, long long hi) {
  long long t;
  if (!kv::toInt(s, t) || t < lo || t > hi) return false;
  v = static_cast<int>(t);
  return true;
}

// Splits at the first comma. "1,2,3" fails because "2,3" isn't a whole number text; a may already
// be written by the time b fails.
bool toPair(std::string_view s, float& a, float& b) {
  auto comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  return kv::toFloat(s.substr(0, comma), a) && kv::toFloat(s.substr(comma + 1), b);
}

// For "255,128,0" the first two rounds cut off "255" and "128", and the last takes everything
// left. A fourth part would therefore stay in the last piece and fail the conversion. The colour
// is assigned after all three parts have passed.
bool toColour(std::string_view s, Color3B& c) {
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    auto comma = s.find(',');
    std::string_view p = i < 2 ? s.substr(0, comma) : s;
    if ((i < 2 && comma == std::string_view::npos) || !toIntIn(p, parts[i], 0, 255)) return false;
    if (i < 2) s.remove_prefix(comma + 1);
  }
  c = {static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
       static_cast<std::uint8_t>(parts[2])};
  return true;
}

// Exact, case-sensitive match; k is left alone when the word isn't in the table. A new node type
// needs a row here, its keys in applyKey and a case in buildNode.
bool kindOf(std::string_view word, Kind& k) {
  static const std::pair<const char*, Kind> kTable[] = {{"Node", Kind::Node},
                                                        {"Sprite", Kind::Sprite},
                                                        {"Button", Kind::Button},
                                                        {"Text", Kind::Text},
                                                        {"TextBMFont", Kind::TextBMFont}};
  for (auto& [n, kind] : kTable)
    if (word == n) return k = kind, true;
  return false;
}

// A new property needs a row here and a case in applyTracks, plus one in keyValue unless its value
// is a single plain float.
bool propOf(std::string_view word, Prop& p) {
  static const std::pair<const char*, Prop> kTable[] = {
      {"x", Prop::X},           {"y", Prop::Y},           {"position", Prop::Position},
      {"scale", Prop::Scale},   {"scaleX", Prop::ScaleX}, {"scaleY", Prop::ScaleY},
      {"rotation", Prop::Rotation}, {"opacity", Prop::Opacity}, {"visible", Prop::Visible}};
  for (auto& [n, prop] : kTable)
    if (word == n) return p = prop, true;
  return false;
}

// Applies one key=value of a node line; false with `error` set when the key or value is bad.
bool applyKey(NodeSpec& n, const kv::Field& f, std::string& error) {
  const std::string& k = f.key;
  const std::string& v = f.value;
  auto num = [&](float& out) {
    if (kv::toFloat(v, out)) return true;
    error = "bad number for " + k + ": '" + v + "'";
    return false;
  };
  auto integer = [&](int& out, long long lo, long long hi) {
    if (toIntIn(v, out, lo, hi)) return true;
    error = "bad integer for " + k + ": '" + v + "'";
    return false;
  };
  auto boolean = [&](bool& out) {
    if (toBool(v, out)) return true;
    error = "bad bool for " + k + ": '" + v + "'";
    return false;
  };
  // Common keys.
  if (k == "name") return n.name = v, true;
  if (k == "x") return num(n.x);
  if (k == "y") return num(n.y);
  // The flag goes up before the number is checked; a bad number fails the whole parse, so no
  // half-set node is ever built. When a key is repeated on a line, the last value wins.
  if (k == "anchorX") return n.hasAnchorX = true, num(n.anchorX);
  if (k == "anchorY") return n.hasAnchorY = true, num(n.anchorY);
  if (k == "scale") return n.hasScale = true, num(n.scale);
  if (k == "scaleX") return n.hasScaleX = true, num(n.scaleX);
  if (k == "scaleY") return n.hasScaleY = true, num(n.scaleY);
  if (k == "rotation") return num(n.rotation);
  if (k == "opacity") return integer(n.opacity, 0, 255);
  if (k == "visible") return boolean(n.visible);
  if (k == "tag") return integer(n.tag, -2147483648LL, 2147483647LL);
  if (k == "z") return integer(n.z, -2147483648LL, 2147483647LL);
  if (k == "width") return n.hasWidth = true, num(n.width);
  if (k == "height") return n.hasHeight = true, num(n.height);
  if (k == "colour" || k == "color") {
    n.hasColour = true;
    if (toColour(v, n.colour)) return true;
    error = "bad colour '" + v + "' (r,g,b in 0..255)";
    return false;
  }
  // Keys that belong to one kind. Each case that finds no match breaks out to the error below, so
  // file= on a Text line is rejected instead of being ignored.
  switch (n.kind) {
    case Kind::Node: break;
    case Kind::Sprite:
      if (k == "file") return n.file = v, true;
      if (k == "frame") return n.frame = v, true;
      if (k == "flipX") return boolean(n.flipX);
      if (k == "flipY") return boolean(n.flipY);
      break;
    case Kind::Button:
      if (k == "normal") return n.normal = v, true;
      if (k == "pressed") return n.pressed = v, true;
      if (k == "disabled") return n.disabled = v, true;
      if (k == "title") return n.title = v, true;
      if (k == "titleSize") return num(n.titleSize);
      if (k == "enabled") return boolean(n.enabled);
      break;
    case Kind::Text:
      if (k == "text") return n.text = v, true;
      if (k == "font") return n.font = v, true;
      if (k == "size") return num(n.size);
      break;
    case Kind::TextBMFont:
      if (k == "text") return n.text = v, true;
      if (k == "fnt") return n.fnt = v, true;
      break;
  }
  error = "unknown key '" + k + "'";
  return false;
}

// Converts the text by the property's type into the floats of a key: visible becomes 1 or 0 and
// opacity a whole number from 0 to 255, so that playback can treat every track alike.
bool keyValue(Prop p, std::string_view s, Timeline::Data::Key& key) {
  key.b = 0.f;
  switch (p) {
    case Prop::Position: return toPair(s, key.a, key.b);
    case Prop::Visible: {
      bool b;
      if (!toBool(s, b)) return false;
      key.a = b ? 1.f : 0.f;
      return true;
    }
    case Prop::Opacity: {
      int o;
      if (!toIntIn(s, o, 0, 255)) return false;
      key.a = static_cast<float>(o);
      return true;
    }
    default: return kv::toFloat(s, key.a);
  }
}

}  // namespace

namespace {

// The parse, with its failure line logged or, given `failure`, kept there (a parse off the main thread).
std::shared_ptr<const LayoutDoc> parseText(std::string_view text, std::string_view sourceName, std::string* failure) {
  auto doc = std::make_shared<LayoutDoc>();
  std::shared_ptr<Timeline::Data> tl;
  int lineNo = 0;
  auto fail = [&](const std::string& why) -> std::shared_ptr<const LayoutDoc> {
    char where[32];
    std::snprintf(where, sizeof where, ":%d: ", lineNo);
    // As printf's %s would give them: the name up to a NUL byte.
    std::string line = "layout " + std::string(sourceName.substr(0, sourceName.find('\0'))) + where + why;
    if (failure != nullptr) {
      *failure = std::move(line);
    } else {
      logf(LogLevel::Error, "%s", line.c_str());
    }
    return nullptr;
  };
  if (text.empty()) return fail("empty file");
  if (text.back() != '\n') {
    lineNo = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return fail("last line is cut off (no line break)");
  }
  // stack[d] is the index of the latest node at depth d on the current branch, and its size is the
  // deepest level the next line may have.
  std::vector<std::size_t> stack;  // open node at each depth
  std::vector<kv::Field> fields;
  std::string error;
  // True unless the latest track still has no keys. It is asked when a new track starts and again
  // after the last line, because a track's end has no marker of its own.
  auto trackDone = [&]() { return !tl || tl->tracks.empty() || !tl->tracks.back().keys.empty(); };

  std::string_view line;
  for (std::size_t pos = 0; kv::nextLine(text, pos, line);) {
    ++lineNo;
    std::size_t indent = 0;
    // The indentation is measured before blank and comment lines are skipped, so a tab fails even
    // there, while an odd number of spaces before a comment is accepted.
    while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) {
      if (line[indent] == '\t') return fail("tab in the indentation");
      ++indent;
    }
    std::string_view rest = line.substr(indent);
    if (rest.empty() || rest.front() == '#') continue;
    if (indent % 2) return fail("indentation is not a multiple of two spaces");
    const std::size_t depth = indent / 2;
    if (!kv::split(rest, fields, error)) return fail(error);
    // The line has a first character that isn't a space, so a successful split gives at least one
    // field.
    if (fields[0].hasKey) return fail("line starts with " + fields[0].key + "=");
    const std::string& word = fields[0].value;

    // Once the timeline line is seen, all later lines belong to it: depth 1 is a track and depth 2
    // a keyframe. Node lines can't follow, so the node list is complete when tracks are checked
    // against it.
    if (tl) {
      // Timeline section.
      if (depth == 0) {
        if (word == "timeline") return fail("second timeline");
        Kind k;
        if (kindOf(word, k)) return fail("node line after the timeline");
        return fail("unknown line '" + word + "' in the timeline");
      }
      if (depth == 1) {
        if (word != "track") return fail("expected a track, found '" + word + "'");
        if (!trackDone()) return fail("track without keyframes");
        Timeline::Data::Track t;
        bool haveNode = false, haveProp = false;
        for (std::size_t i = 1; i < fields.size(); ++i) {
          const kv::Field& f = fields[i];
          if (f.hasKey && f.key == "node") {
            t.node = f.value;
            haveNode = true;
          } else if (f.hasKey && f.key == "property") {
            if (!propOf(f.value, t.prop)) return fail("unknown property '" + f.value + "'");
            haveProp = true;
          } else {
            return fail("unexpected '" + (f.hasKey ? f.key : f.value) + "' on a track line");
          }
        }
        if (!haveNode || !haveProp) return fail("track needs node= and property=");
        bool known = std::any_of(doc->nodes.begin(), doc->nodes.end(),
                                 [&](const NodeSpec& n) { return n.name == t.node; });
        if (!known) return fail("track names unknown node '" + t.node + "'");
        tl->tracks.push_back(std::move(t));
        continue;
      }
      if (depth == 2) {
        if (tl->tracks.empty()) return fail("keyframe outside a track");
        // A position is written as one word, "10,20", so it too fits in the second field.
        if (fields.size() != 2 || fields[1].hasKey) return fail("keyframe must be '<frame> <value>'");
        int frame;
        if (!toIntIn(word, frame, 0, tl->duration))
          return fail("keyframe frame '" + word + "' outside 0.." + std::to_string(tl->duration));
        auto& track = tl->tracks.back();
        // Frames must rise strictly: applyTracks divides by the distance between two neighbouring
        // keys, and a duplicate frame would make that zero.
        if (!track.keys.empty() && frame <= track.keys.back().frame) return fail("keyframes out of order");
        Timeline::Data::Key key{frame, 0.f, 0.f};
        if (!keyValue(track.prop, fields[1].value, key)) return fail("bad keyframe value '" + fields[1].value + "'");
        track.keys.push_back(key);
        continue;
      }
      return fail("too deeply indented");
    }

    // The timeline must stand at depth 0 after the root. A duration of 0 is accepted; a speed of 0
    // or less isn't.
    if (depth == 0 && word == "timeline") {
      if (doc->nodes.empty()) return fail("timeline before the root node");
      tl = std::make_shared<Timeline::Data>();
      bool haveDuration = false;
      for (std::size_t i = 1; i < fields.size(); ++i) {
        const kv::Field& f = fields[i];
        if (f.hasKey && f.key == "duration") {
          if (!toIntIn(f.value, tl->duration, 0, 1 << 24)) return fail("bad duration '" + f.value + "'");
          haveDuration = true;
        } else if (f.hasKey && f.key == "speed") {
          if (!kv::toFloat(f.value, tl->speed) || tl->speed <= 0.f) return fail("bad speed '" + f.value + "'");
        } else {
          return fail("unexpected '" + (f.hasKey ? f.key : f.value) + "' on the timeline line");
        }
      }
      if (!haveDuration) return fail("timeline needs duration=");
      continue;
    }

    // Node line.
    NodeSpec spec;
    if (!kindOf(word, spec.kind)) return fail("unknown node type '" + word + "'");
    if (depth == 0 && !doc->nodes.empty()) return fail("second root node");
    // A depth equal to the stack's size makes the line a child of the node just above it; anything
    // deeper has no parent. This also catches an indented first line, as the stack is still empty
    // then.
    if (depth > stack.size()) return fail("indented more than one level below its parent");
    // Keeps the recursion in buildNode bounded.
    if (depth >= static_cast<std::size_t>(kMaxDepth)) return fail("tree nested too deeply");
    for (std::size_t i = 1; i < fields.size(); ++i) {
      if (!fields[i].hasKey) return fail("unexpected word '" + fields[i].value + "'");
      if (!applyKey(spec, fields[i], error)) return fail(error);
    }
    if (spec.kind == Kind::Sprite && !spec.file.empty() && !spec.frame.empty())
      return fail("sprite with both file= and frame=");
    std::size_t index = doc->nodes.size();
    doc->nodes.push_back(std::move(spec));
    // Closes the nodes at this depth and below. After lines at depths 0, 1 and 2 the stack holds
    // three entries; a new line at depth 1 cuts it to one, takes stack[0] as its parent and
    // becomes the new stack[1].
    stack.resize(depth);
    if (depth > 0) doc->nodes[stack[depth - 1]].children.push_back(index);
    stack.push_back(index);
  }
  if (doc->nodes.empty()) return fail("no root node");
  if (!trackDone()) return fail("track without keyframes");
  doc->timeline = std::move(tl);
  return doc;
}

}  // namespace

std::shared_ptr<const LayoutDoc> parseLayout(std::string_view text, std::string_view sourceName) {
  return parseText(text, sourceName, nullptr);
}

namespace {

void warnMissing(const char* what, const std::string& name) {
  logf(LogLevel::Warning, "layout: %s '%s' not found", what, name.c_str());
}

// Creates one node and then its subtree by recursion. A picture that can't be found gives a
// warning and the node is still made, so one missing file doesn't lose the whole layout. The order
// matters: pictures and texts come first, since they may set the size and anchor that the common
// keys then override.
NodePtr buildNode(const LayoutDoc& doc, const NodeSpec& s) {
  NodePtr node;
  switch (s.kind) {
    case Kind::Node: node = std::make_unique<Node>(); break;
    case Kind::Sprite: {
      auto sp = std::make_unique<Sprite>();
      bool ok = true;
      if (!s.file.empty()) ok = sp->initWithFile(s.file);
      else if (!s.frame.empty()) ok = sp->initWithSpriteFrameName(s.frame);
      if (!ok) warnMissing("picture", s.file.empty() ? s.frame : s.file);
      sp->setFlippedX(s.flipX);
      sp->setFlippedY(s.flipY);
      node = std::move(sp);
      break;
    }
    case Kind::Button: {
      auto b = std::make_unique<Button>();
      // The pressed and disabled pictures are loaded together with a normal one, not on their own.
      if (!s.normal.empty() && !b->loadTextures(s.normal, s.pressed, s.disabled)) warnMissing("picture", s.normal);
      if (!s.title.empty()) b->setTitleText(s.title, s.titleSize);
      b->setEnabled(s.enabled);
      node = std::move(b);
      break;
    }
    case Kind::Text: node = Text::create(s.text, s.font, s.size); break;
    case Kind::TextBMFont:
      // The font loader logs a missing font itself; the text still shows in the system font.
      node = TextBMFont::createOrFallback(s.text, s.fnt);
      break;
  }
  if (s.hasAnchorX || s.hasAnchorY) {
    // The axis that wasn't given keeps the node's own anchor.
    Vec2 a = node->getAnchorPoint();
    node->setAnchorPoint({s.hasAnchorX ? s.anchorX : a.x, s.hasAnchorY ? s.anchorY : a.y});
  }
  // Read after the picture or text is in place, so width= alone replaces the width and keeps the
  // height.
  Size cs = node->getContentSize();
  if (s.hasWidth) cs.width = s.width;
  if (s.hasHeight) cs.height = s.height;
  if (s.hasWidth || s.hasHeight) node->setContentSize(cs);
  node->setName(s.name);
  node->setPosition(s.x, s.y);
  // scale= sets both axes and the single-axis keys win over it, whatever their order on the line:
  // scale=2 with scaleY=3 gives 2 and 3.
  float sx = s.hasScale ? s.scale : 1.f, sy = sx;
  if (s.hasScaleX) sx = s.scaleX;
  if (s.hasScaleY) sy = s.scaleY;
  node->setScale(sx, sy);
  node->setRotation(s.rotation);
  node->setOpacity(static_cast<std::uint8_t>(s.opacity));
  node->setVisible(s.visible);
  if (s.hasColour) node->setColor(s.colour);
  node->setTag(s.tag);
  for (std::size_t c : s.children) {
    const NodeSpec& cs2 = doc.nodes[c];
    // The child's z is passed here; the root has no parent, so buildLayout sets its z itself.
    node->addChild(buildNode(doc, cs2), cs2.z, cs2.tag);
  }
  return node;
}

// A layout read and parsed on the loader's worker, waiting for its first load on the main thread.
struct BackgroundParse {
  // Set with release order after doc and failure are written. A reader that sees true with acquire
  // order may use both, and the worker doesn't touch them again.
  std::atomic<bool> done{false};
  std::shared_ptr<const LayoutDoc> doc;
  std::string failure;  // the line the parse would have logged
};

// Guards both maps below. It is held for lookups and inserts, not while a file is read, parsed or
// waited for.
std::mutex gCacheMutex;
// A null document marks a name that failed; it stays until the cache is cleared, so the failure is
// logged once and not at every load.
std::map<std::string, std::shared_ptr<const LayoutDoc>, std::less<>> gCache;
std::map<std::string, std::shared_ptr<BackgroundParse>, std::less<>> gBackground;

// Used by both the direct load and the worker's parse, so the log reads the same whichever way the
// file was asked for.
std::string missingLine(std::string_view name) {
  return "layout " + std::string(name.substr(0, name.find('\0'))) + ": missing or empty";
}

// The fonts of the layout's texts, opened ahead by the host with the characters of those texts and the
// digits (most texts the game sets later are numbers).
void prepareFonts(const LayoutDoc& doc, FontPreparer prepare) {
  // The name is a view into the document, which must therefore outlive this list.
  struct Font {
    std::string_view name;
    int size;
    std::string sample;
  };
  std::vector<Font> fonts;
  auto add = [&](std::string_view font, float size, std::string_view text) {
    // Rounded to whole pixels and at least 1, so sizes 23.6 and 24 share one entry and 0.3 becomes
    // 1.
    const int px = std::max(1, static_cast<int>(std::lround(size)));  // as the renderers size a text
    auto it = std::find_if(fonts.begin(), fonts.end(), [&](const Font& f) { return f.size == px && f.name == font; });
    if (it == fonts.end()) it = fonts.insert(fonts.end(), Font{font, px, "0123456789"});
    // The texts of all nodes with the same font and size are joined into one sample, so each pair
    // is prepared once. A character may occur in it several times.
    it->sample += text;
  };
  for (const NodeSpec& n : doc.nodes) {
    if (n.kind == Kind::Text) add(n.font, n.size, n.text);
    if (n.kind == Kind::Button && !n.title.empty()) add("", n.titleSize, n.title);
  }
  for (const Font& f : fonts) prepare(f.name, f.size, f.sample);
}

// Looks in the cache, then among the background parses, and reads the file itself when neither has
// the name. Whatever comes out, null included, goes into the cache.
std::shared_ptr<const LayoutDoc> loadDoc(std::string_view name) {
  std::shared_ptr<BackgroundParse> ahead;
  {
    std::lock_guard lock(gCacheMutex);
    if (auto it = gCache.find(name); it != gCache.end()) return it->second;
    if (auto it = gBackground.find(name); it != gBackground.end()) {
      // Taken out of the map, so a parse is used by a single load; later loads find the result in
      // the cache.
      ahead = std::move(it->second);
      gBackground.erase(it);
    }
  }
  // The worker runs its jobs in order; one asked for long before is done, anything else is waited for.
  if (ahead && !ahead->done.load(std::memory_order_acquire)) TextureCache::instance().waitForWorker();
  std::shared_ptr<const LayoutDoc> doc;
  // Asked again after the wait: if the job still isn't done, its result is left alone and the file
  // is read here instead.
  if (ahead && ahead->done.load(std::memory_order_acquire)) {
    doc = std::move(ahead->doc);
    // The worker kept its failure line instead of logging it; it is written here, at the load that
    // needs the layout.
    if (!doc) logf(LogLevel::Error, "%s", ahead->failure.c_str());
  } else {
    std::string text = FileUtils::instance().getContents(name, "r");
    if (text.empty())
      logf(LogLevel::Error, "%s", missingLine(name).c_str());
    else
      doc = parseLayout(text, name);
  }
  std::lock_guard lock(gCacheMutex);
  gCache.emplace(std::string(name), doc);
  return doc;
}

}  // namespace

NodePtr buildLayout(const LayoutDoc& doc) {
  if (doc.nodes.empty()) return nullptr;
  NodePtr root = buildNode(doc, doc.nodes[0]);
  // Children get their z through addChild; this is the root's counterpart, for whoever adds the
  // tree to a parent.
  root->setLocalZOrder(doc.nodes[0].z);
  return root;
}

bool layoutHasTimeline(const LayoutDoc& doc) { return doc.timeline != nullptr; }

// Every call builds a new tree from the cached document, so callers never share nodes.
NodePtr loadLayout(std::string_view name) {
  auto doc = loadDoc(name);
  return doc ? buildLayout(*doc) : nullptr;
}

// Null when the document is missing or has no timeline section. The timeline starts out paused at
// frame 0, without a target.
std::unique_ptr<Timeline> makeTimeline(const std::shared_ptr<const LayoutDoc>& doc) {
  if (!doc || !doc->timeline) return nullptr;
  return std::make_unique<Timeline>(doc->timeline);
}

std::unique_ptr<Timeline> loadTimeline(std::string_view name) { return makeTimeline(loadDoc(name)); }

// Queues the read and parse of a layout so that a later loadDoc finds it ready. A name already
// cached, even as a failure, or already queued is skipped. With fonts set, the task goes on to
// prepare the layout's fonts after the parse is published, so a load needn't see that work
// finished to take the document.
void parseLayoutInBackground(std::string_view name, bool fonts) {
  TextureCache& textures = TextureCache::instance();
  if (textures.getAsyncMode() != TextureCache::AsyncMode::Worker) return;
  {
    std::lock_guard lock(gCacheMutex);
    if (gCache.find(name) != gCache.end() || gBackground.find(name) != gBackground.end()) return;
  }
  auto parse = std::make_shared<BackgroundParse>();
  // The captures are evaluated here, on the calling thread: ResourceRead may have to ask the
  // host's reader, which serves the main thread only. The lambda is mutable because take() empties
  // the captured read.
  auto task = [parse, name = std::string(name), file = ResourceRead(name, "r"),
               prepare = fonts ? installedFontPreparer() : nullptr]() mutable {
    const std::string text = file.take();
    // A second reference to the document: once done is set, loadDoc may move parse->doc away while
    // the fonts are still being prepared.
    std::shared_ptr<const LayoutDoc> doc;
    if (text.empty()) {
      parse->failure = missingLine(name);
    } else {
      doc = parseText(text, name, &parse->failure);
      parse->doc = doc;
    }
    // The load may take the parse from here on; the fonts are opened from this task's own reference.
    parse->done.store(true, std::memory_order_release);
    if (doc && prepare != nullptr) prepareFonts(*doc, prepare);
  };
  // The entry is added only when the worker has accepted the task; an entry without a job would
  // make loadDoc wait for nothing. The task may finish before the entry exists, which does no harm
  // as both hold the same parse object.
  if (!textures.runOnWorker(std::move(task))) return;
  std::lock_guard lock(gCacheMutex);
  gBackground[std::string(name)] = std::move(parse);
}

// Collects the picture files named by all layouts parsed so far, cached or still waiting for their
// load, and hands them to the texture cache in one list. Sprite frame names aren't collected, as
// they aren't picture files.
void lookUpLayoutPictures() {
  std::vector<std::string> names;
  auto add = [&](const LayoutDoc& doc) {
    for (const NodeSpec& n : doc.nodes)
      for (const std::string* picture : {&n.file, &n.normal, &n.pressed, &n.disabled})
        if (!picture->empty()) names.push_back(*picture);
  };
  {
    std::lock_guard lock(gCacheMutex);
    for (const auto& [name, doc] : gCache)
      if (doc) add(*doc);
    // Unfinished parses are passed over; their doc may not be read before done is seen.
    for (const auto& [name, parse] : gBackground)
      if (parse->done.load(std::memory_order_acquire) && parse->doc) add(*parse->doc);
  }
  // unique removes neighbours only, hence the sort: b, a, b becomes a, b, b and then a, b.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (!names.empty()) TextureCache::instance().lookUpInBackground(std::move(names));
}

// Forgets failures too, so those names are tried again. A task still running keeps its parse
// object through its own reference, and existing timelines keep their track data.
void clearLayoutCache() {
  std::lock_guard lock(gCacheMutex);
  gCache.clear();
  gBackground.clear();
}

// --- Timeline ---------------------------------------------------------------------------------------

struct Timeline::State {
  int start = 0;
  int end = 0;
  // Fractional, since a step rarely covers a whole number of frames.
  double frame = 0.0;
  float speed = 1.f;
  bool loop = false;
  bool playing = false;
  std::function<void()> lastFrame;
  // Each track's node as last looked up, under `root` at its tree revision `revision` (the search by name
  // runs again only when that subtree has changed).
  const Node* root = nullptr;
  std::uint64_t revision = 0;
  std::vector<Node*> nodes;
};

namespace {

constexpr double kFrameTolerance = 1e-3;  // float dt sums land a hair off whole frames

// Each track's node under `root`, kept in `s` until the subtree changes.
void lookUpTracks(const Timeline::Data& data, Timeline::State& s, Node* root) {
  // Comparing the revision as well as the root keeps the stored pointers from being used after
  // nodes were added or removed.
  if (s.root == root && s.revision == root->treeRevision()) return;
  s.nodes.resize(data.tracks.size());  // room made when the timeline was built
  for (std::size_t i = 0; i < data.tracks.size(); ++i) {
    const std::string& name = data.tracks[i].node;
    // The root is compared first, as a track may name the root itself. A name that isn't found
    // leaves null, and applyTracks skips that track.
    s.nodes[i] = root->getName() == name ? root : root->findByName(name);
  }
  s.root = root;
  s.revision = root->treeRevision();  // after the search, which may have sorted children
}

// Writes the state of every track at frame `at` into the nodes under root. It depends on the frame
// alone and not on earlier calls, so jumping and stepping give the same picture. Without a root it
// does nothing, which lets a timeline be positioned before it has a target.
void applyTracks(const Timeline::Data& data, Timeline::State& s, Node* root, double at) {
  if (!root) return;
  // Snaps a nearly whole frame, such as 29.9996 to 30; otherwise a visibility key at 30 would take
  // effect one step late.
  double r = std::round(at);
  if (std::fabs(at - r) < kFrameTolerance) at = r;
  lookUpTracks(data, s, root);
  for (std::size_t t = 0; t < data.tracks.size(); ++t) {
    const auto& track = data.tracks[t];
    Node* n = s.nodes[t];
    if (!n || track.keys.empty()) continue;
    const auto& keys = track.keys;
    float a, b;
    // Before its first key and after its last a track holds that key's value. Past both tests the
    // frame lies strictly between two keys, so the search below always finds a next key.
    if (at <= keys.front().frame) {
      a = keys.front().a;
      b = keys.front().b;
    } else if (at >= keys.back().frame) {
      a = keys.back().a;
      b = keys.back().b;
    } else {
      std::size_t i = 0;
      while (i + 1 < keys.size() && keys[i + 1].frame <= at) ++i;
      const auto& k0 = keys[i];
      const auto& k1 = keys[i + 1];
      // Visibility can't be blended: it keeps the earlier key's value until the next key's frame.
      if (track.prop == Prop::Visible || at == k0.frame) {
        a = k0.a;
        b = k0.b;
      } else {
        // With keys 0 at frame 10 and 100 at frame 20, frame 15 gives t = 0.5 and the value 50.
        float t = static_cast<float>((at - k0.frame) / (k1.frame - k0.frame));
        a = k0.a + (k1.a - k0.a) * t;
        b = k0.b + (k1.b - k0.b) * t;
      }
    }
    switch (track.prop) {
      // X and Y tracks write one coordinate and keep the other, so a node can have separate tracks
      // for both.
      case Prop::X: n->setPosition(a, n->getPositionY()); break;
      case Prop::Y: n->setPosition(n->getPositionX(), a); break;
      case Prop::Position: n->setPosition(a, b); break;
      case Prop::Scale: n->setScale(a); break;
      case Prop::ScaleX: n->setScaleX(a); break;
      case Prop::ScaleY: n->setScaleY(a); break;
      case Prop::Rotation: n->setRotation(a); break;
      case Prop::Opacity:
        n->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(a), 0L, 255L)));
        break;
      case Prop::Visible: n->setVisible(a != 0.f); break;
    }
  }
}

}  // namespace

// Until a goto call changes it, the range is the whole duration and nothing plays.
Timeline::Timeline(std::shared_ptr<const Data> data) : data_(std::move(data)), state_(std::make_unique<State>()) {
  state_->end = data_->duration;
  state_->speed = data_->speed;
  state_->nodes.reserve(data_->tracks.size());
}

Timeline::~Timeline() = default;

void Timeline::gotoFrameAndPlay(int startFrame, bool loop) { gotoFrameAndPlay(startFrame, data_->duration, loop); }

// The end is clamped first and the start then to that end, so the range is never reversed: with
// duration 100, frames 80 to 50 become 50 to 50. The first frame is shown at once instead of at
// the next step.
void Timeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
  State& s = *state_;
  s.end = std::clamp(endFrame, 0, data_->duration);
  s.start = std::clamp(startFrame, 0, s.end);
  s.frame = s.start;
  s.loop = loop;
  s.playing = true;
  applyTracks(*data_, *state_, target_, s.frame);
}

// The range set by an earlier play call stays, so resume() goes on from this frame towards the
// same end.
void Timeline::gotoFrameAndPause(int frame) {
  state_->frame = std::clamp(frame, 0, data_->duration);
  state_->playing = false;
  applyTracks(*data_, *state_, target_, state_->frame);
}

void Timeline::pause() { state_->playing = false; }
void Timeline::resume() {
  // A timeline that played to its end and stopped stays stopped until it is started again.
  if (state_->frame < state_->end || state_->loop) state_->playing = true;
}
bool Timeline::isPlaying() const { return state_->playing; }
// Zero, negative and NaN speeds all become 0, which holds the frame while the timeline still
// counts as playing.
void Timeline::setTimeSpeed(float speed) { state_->speed = speed > 0.f ? speed : 0.f; }
float Timeline::getTimeSpeed() const { return state_->speed; }
void Timeline::setLastFrameCallFunc(std::function<void()> fn) { state_->lastFrame = std::move(fn); }
// The tolerance is added before rounding down, so 11.9995 answers 12, in line with the snapping in
// applyTracks.
int Timeline::getCurrentFrame() const { return static_cast<int>(std::floor(state_->frame + kFrameTolerance)); }
int Timeline::getStartFrame() const { return state_->start; }
int Timeline::getEndFrame() const { return state_->end; }

// Shows the current frame right away, which covers a goto call made before there was a target.
void Timeline::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  applyTracks(*data_, *state_, target_, state_->frame);
}

// Advances by dt at 60 frames a second times the speed: a dt of 0.5 s at speed 1 is 30 frames. The
// end counts as reached slightly early, within the tolerance, so rounding in dt doesn't cost an
// extra step.
void Timeline::step(float dt) {
  State& s = *state_;
  if (!s.playing || !target_) return;
  s.frame += static_cast<double>(dt) * 60.0 * static_cast<double>(s.speed);
  bool reachedEnd = false;
  if (s.frame >= s.end - kFrameTolerance) {
    reachedEnd = true;
    const double span = s.end - s.start;
    if (s.loop && span > 0.0) {
      // Keep the overshoot: a looping timeline never drifts from its frame rate.
      double over = s.frame - s.end;
      // Negative when the end was reached within the tolerance; it would put the frame before the
      // start. For a loop from 10 to 40, frame 41.5 gives 11.5, and 101.5 after a long pause gives
      // 11.5 as well.
      if (over < 0.0) over = 0.0;
      s.frame = s.start + std::fmod(over, span);
    } else {
      // A loop over an empty range stays on its one frame and keeps playing, so its handler is
      // called at each step.
      s.frame = s.end;
      if (!s.loop) s.playing = false;
    }
  }
  // A loop that wraps shows the wrapped frame; otherwise the last frame of the range is shown
  // before the handler runs.
  applyTracks(*data_, s, target_, reachedEnd && !(s.loop && s.end > s.start) ? static_cast<double>(s.end) : s.frame);
  if (reachedEnd && s.lastFrame) {
    // The handler may stop this action (destroying it): copy it and touch nothing afterwards.
    auto fn = s.lastFrame;
    fn();
  }
}

// Copies the range, speed, loop and playing flags and the last-frame handler, but rewinds to the
// start frame. The track data is shared, not copied.
ActionPtr Timeline::clone() const {
  auto t = std::make_unique<Timeline>(data_);
  State& s = *t->state_;
  s = *state_;
  s.frame = s.start;
  return t;
}

}  // namespace eng
