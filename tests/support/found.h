#pragma once
// found(p): a pointer a test has looked up (a star on the board, a node by tag or name, a dialog), checked
// where it is used inside an expression, where ASSERT_NE cannot stand. A missing one fails the test at
// the line of the lookup and ends it, instead of crashing the whole test program on the dereference.
#include <gtest/gtest.h>

#include <source_location>
#include <stdexcept>

namespace lumo_test {

template <class Pointer>
Pointer found(Pointer p, const std::source_location where = std::source_location::current()) {
  if (!p) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "the looked-up object is missing";
    throw std::runtime_error("ended at a missing looked-up object");
  }
  return p;
}

}  // namespace lumo_test
