#pragma once
// Layout files: our own text format (docs/layout-format.md) describing a tree of named nodes (nodes,
// sprites, buttons, texts, bitmap-font texts) and an optional keyframe timeline.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/node.h"

namespace eng {

// Builds the node tree of a layout file; null (and one log line) when it is missing or malformed. Parsed files
// are cached by name (a failed name too: it is not re-read until clearLayoutCache()).
NodePtr loadLayout(std::string_view name);

// Reads and parses the layout file on the texture cache's worker, ahead of its first loadLayout or
// loadTimeline, which then only builds (the same nodes, and a damaged file's same failure and log line, at
// that call); with `fonts`, the fonts of its texts are opened there too when the host installed a
// FontPreparer (they are held until a text takes them). Without a worker (the deterministic mode), or for a
// file loaded already, it does nothing. clearLayoutCache forgets it.
void parseLayoutInBackground(std::string_view name, bool fonts = true);

// Has the texture cache look up on its worker the picture files that the layouts parsed so far name
// (TextureCache::lookUpInBackground), for a screen that is about to build them after a removeAll.
void lookUpLayoutPictures();

// A parsed layout file: the node descriptions and the timeline, if any.
struct LayoutDoc;
// Parses a layout held in memory; null plus one log line naming `sourceName` and the line when malformed.
std::shared_ptr<const LayoutDoc> parseLayout(std::string_view text, std::string_view sourceName);
NodePtr buildLayout(const LayoutDoc& doc);
bool layoutHasTimeline(const LayoutDoc& doc);
void clearLayoutCache();

// A keyframe timeline (position, scale, rotation, opacity, visibility of named nodes) run as an action on
// the layout's root node. It plays at 60 frames per second times its speed; it never finishes by itself.
class Timeline : public Action {
 public:
  ~Timeline() override;
  void gotoFrameAndPlay(int startFrame, bool loop);
  void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
  void gotoFrameAndPause(int frame);
  void pause();
  void resume();
  bool isPlaying() const;
  void setTimeSpeed(float speed);
  float getTimeSpeed() const;
  // Runs each time the last frame is reached (once for a timeline that does not loop).
  void setLastFrameCallFunc(std::function<void()> fn);
  int getCurrentFrame() const;
  int getStartFrame() const;
  int getEndFrame() const;

  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  ActionPtr clone() const override;

  struct Data;
  struct State;
  explicit Timeline(std::shared_ptr<const Data> data);

 private:
  std::shared_ptr<const Data> data_;
  std::unique_ptr<State> state_;
};

// The timeline of a layout file; null when the file has none or cannot be read.
std::unique_ptr<Timeline> loadTimeline(std::string_view name);
// A fresh timeline of a parsed layout; null when it has none.
std::unique_ptr<Timeline> makeTimeline(const std::shared_ptr<const LayoutDoc>& doc);

}  // namespace eng
