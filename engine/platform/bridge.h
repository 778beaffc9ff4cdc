#pragma once
// The platform bridge: calls the game makes into the host application (on the phone, static Java methods),
// and the requests the host hands back, which always reach the game on the main thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class PlatformBridge {
 public:
  virtual ~PlatformBridge() = default;
  // Each call answers false when the platform lacks the method (the call then did nothing).
  virtual bool AddData(int code) = 0;
  virtual bool SendData() = 0;
  virtual bool More() = 0;
  virtual bool FinishGame() = 0;
  // The platform's answer, or nullopt when it lacks the method.
  virtual std::optional<bool> isYLF() = 0;
};

// A host without the methods: every call reports that the method is missing.
class NullBridge : public PlatformBridge {
 public:
  bool AddData(int) override { return false; }
  bool SendData() override { return false; }
  bool More() override { return false; }
  bool FinishGame() override { return false; }
  std::optional<bool> isYLF() override { return std::nullopt; }
};

// Has every method and records the calls: "AddData N", "SendData", "More", "FinishGame", "isYLF".
class RecordingBridge : public PlatformBridge {
 public:
  bool AddData(int code) override;
  bool SendData() override;
  bool More() override;
  bool FinishGame() override;
  std::optional<bool> isYLF() override;
  void setYlfAnswer(bool v) { ylf_ = v; }
  std::vector<std::string> take();
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<std::string> calls_;
  std::size_t taken_ = 0;
  bool ylf_ = false;
};

// Requests from the platform to the game. Post from any thread; the handlers run on the main thread at
// the start of the next frame (through Director::postToMainThread).
class PlatformRequests {
 public:
  static PlatformRequests& instance();
  void setPauseHandler(std::function<void()> handler);
  void setUserIdHandler(std::function<void(const std::string&)> handler);
  void postPause();
  void postUserId(std::string id);
  void clearHandlers();

 private:
  std::function<void()> pause_;
  std::function<void(const std::string&)> userId_;
};

}  // namespace eng
