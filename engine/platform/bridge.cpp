#include "engine/platform/bridge.h"

#include "engine/core/director.h"

namespace eng {

bool RecordingBridge::AddData(int code) {
  calls_.push_back("AddData " + std::to_string(code));
  return true;
}

bool RecordingBridge::SendData() {
  calls_.emplace_back("SendData");
  return true;
}

bool RecordingBridge::More() {
  calls_.emplace_back("More");
  return true;
}

bool RecordingBridge::FinishGame() {
  calls_.emplace_back("FinishGame");
  return true;
}

std::optional<bool> RecordingBridge::isYLF() {
  calls_.emplace_back("isYLF");
  return ylf_;
}

std::vector<std::string> RecordingBridge::take() {
  std::vector<std::string> out(calls_.begin() + static_cast<std::ptrdiff_t>(taken_), calls_.end());
  taken_ = calls_.size();
  return out;
}

PlatformRequests& PlatformRequests::instance() {
  static PlatformRequests requests;
  return requests;
}

void PlatformRequests::setPauseHandler(std::function<void()> handler) { pause_ = std::move(handler); }

void PlatformRequests::setUserIdHandler(std::function<void(const std::string&)> handler) {
  userId_ = std::move(handler);
}

// The handlers are read on the main thread only (inside the posted task), so a handler replaced between
// the post and the next frame is the one that runs.
void PlatformRequests::postPause() {
  Director::instance().postToMainThread([this] {
    if (pause_) pause_();
  });
}

void PlatformRequests::postUserId(std::string id) {
  Director::instance().postToMainThread([this, id = std::move(id)] {
    if (userId_) userId_(id);
  });
}

void PlatformRequests::clearHandlers() {
  pause_ = nullptr;
  userId_ = nullptr;
}

}  // namespace eng
