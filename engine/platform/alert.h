#pragma once
// The system alert: a title and a message shown to the player.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Alert {
 public:
  virtual ~Alert() = default;
  virtual void show(std::string_view title, std::string_view message) = 0;
};

class NullAlert : public Alert {
 public:
  void show(std::string_view, std::string_view) override {}
};

class RecordingAlert : public Alert {
 public:
  struct Shown {
    std::string title;
    std::string message;
  };
  void show(std::string_view title, std::string_view message) override;
  std::vector<Shown> take();

 private:
  std::vector<Shown> shown_;
};

}  // namespace eng
