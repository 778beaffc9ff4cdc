/*
 * Keeps alerts as owned copies, in order, until take() hands them over and leaves the list empty.
 */
#include "engine/platform/alert.h"

namespace eng {

void RecordingAlert::show(std::string_view title, std::string_view message) {
  shown_.push_back(Shown{std::string(title), std::string(message)});
}

std::vector<RecordingAlert::Shown> RecordingAlert::take() {
  std::vector<Shown> out;
  out.swap(shown_);
  return out;
}

}  // namespace eng
