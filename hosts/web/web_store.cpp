/*
 * Hands each write, flush, sync and group end to the inner store first and calls the persist
 * function after it, so the page copies a finished change.
 */
#include "hosts/web/web_store.h"

namespace lumo::web {

// Takes ownership of the inner store; both arguments must be non-null, as they are used unchecked.
PersistingStore::PersistingStore(std::unique_ptr<eng::SettingsStore> inner, void (*persist)())
    : inner_(std::move(inner)), persist_(persist) {}

void PersistingStore::setInt(std::string_view key, int value) {
  inner_->setInt(key, value);
  persist_();
}

void PersistingStore::setBool(std::string_view key, bool value) {
  inner_->setBool(key, value);
  persist_();
}

void PersistingStore::setText(std::string_view key, std::string_view value) {
  inner_->setText(key, value);
  persist_();
}

void PersistingStore::flush() {
  inner_->flush();
  persist_();
}

// A group's sets reach the file at its commit; the copy follows them.
void PersistingStore::endGroup() {
  inner_->endGroup();
  persist_();
}

void PersistingStore::sync() {
  inner_->sync();
  persist_();
}

}  // namespace lumo::web
