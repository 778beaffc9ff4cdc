#pragma once
// Named pictures of atlases. An atlas is a property list in the common frames/metadata layout:
//   frames:   dict of frame name -> dict with either
//               "frame" "{{x,y},{w,h}}", "offset" "{x,y}", "sourceSize" "{w,h}", "rotated" (formats 1, 2),
//               "textureRect", "spriteOffset", "spriteSourceSize", "textureRotated", "aliases" (format 3),
//               or "x", "y", "width", "height", "offsetX", "offsetY", "originalWidth", "originalHeight"
//               (format 0);
//   metadata: "format", "textureFileName" / "realTextureFileName" (beside the plist), "size".
// A frame's rect is as the file gives it: the top-left corner in the texture and the picture's own
// (unrotated) size; a rotated frame covers rect.height x rect.width texture pixels, turned 90 degrees
// clockwise. Main thread only (parseInBackground hands the reading and parsing to the loader's worker).
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/sprite_frame.h"

namespace eng {

class Texture;

class SpriteFrameCache {
 public:
  static SpriteFrameCache& instance();

  // The picture named by the metadata, else the plist's name with ".png". False when the plist or the
  // picture cannot be read or holds no frames (one log line says which).
  bool addSpriteFramesWithFile(std::string_view plistName);
  bool addSpriteFramesWithFile(std::string_view plistName, std::string_view textureName);
  bool addSpriteFrames(std::string_view plistName, std::shared_ptr<Texture> texture);
  // Reads and parses the plist on the texture cache's worker, ahead of the asynchronous load of its
  // picture asked for next: the addSpriteFrames that follows then only installs the frames (the same
  // frames, and the same failure with the same log line, as a parse at that call). Without a worker (the
  // deterministic mode) it does nothing and addSpriteFrames parses as ever. removeAll forgets it.
  void parseInBackground(std::string_view plistName);

  // Null when no atlas added a frame of that name.
  std::shared_ptr<SpriteFrame> getSpriteFrameByName(std::string_view name) const;
  void addSpriteFrame(std::shared_ptr<SpriteFrame> frame, std::string_view name);
  // True once the plist was added (and not removed since).
  bool isPlistLoaded(std::string_view plistName) const;
  std::size_t frameCount() const;
  void removeAll();

  ~SpriteFrameCache();

 private:
  SpriteFrameCache();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "{{x,y},{w,h}}" and "{x,y}" as they appear in atlases; false when the text is not of that shape.
bool parsePlistRect(std::string_view text, Rect& out);
bool parsePlistPoint(std::string_view text, Vec2& out);
bool parsePlistSize(std::string_view text, Size& out);

}  // namespace eng
