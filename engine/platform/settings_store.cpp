#include "engine/platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/platform/log.h"
#include "engine/platform/services.h"

namespace eng {

namespace {

using ValueMap = std::map<std::string, SettingValue, std::less<>>;

// Stored type tags; the column keeps them so that a bool reads back as a bool, not as 0/1.
enum StoredType { kInt = 0, kBool = 1, kText = 2 };

bool parseDecimal(std::string_view text, long long& out) {
  std::string s(text);
  const char* begin = s.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (*begin == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(begin, &end, 10);
  if (errno != 0) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  out = v;
  return true;
}

// Conversions between the three types (the header's rules): bool <-> 0/1, text <-> decimal; a text that
// is no number (or does not fit) answers the fallback.
int toInt(const SettingValue& v, int fallback) {
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  const auto& s = std::get<std::string>(v);
  if (s == "true") return 1;
  if (s == "false") return 0;
  long long n = 0;
  if (!parseDecimal(s, n) || n < INT_MIN || n > INT_MAX) return fallback;
  return static_cast<int>(n);
}

bool toBool(const SettingValue& v, bool fallback) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<int>(&v)) return *i != 0;
  const auto& s = std::get<std::string>(v);
  if (s == "true") return true;
  if (s == "false") return false;
  long long n = 0;
  if (!parseDecimal(s, n)) return fallback;
  return n != 0;
}

std::string toText(const SettingValue& v) {
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  return std::get<std::string>(v);
}

// The in-memory part shared by both stores.
class MapStore : public SettingsStore {
 public:
  int getInt(std::string_view key, int fallback) const override {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : toInt(it->second, fallback);
  }
  bool getBool(std::string_view key, bool fallback) const override {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : toBool(it->second, fallback);
  }
  std::string getText(std::string_view key, std::string_view fallback) const override {
    auto it = values_.find(key);
    return it == values_.end() ? std::string(fallback) : toText(it->second);
  }
  bool has(std::string_view key) const override { return values_.find(key) != values_.end(); }
  void setInt(std::string_view key, int value) override { put(key, SettingValue(value)); }
  void setBool(std::string_view key, bool value) override { put(key, SettingValue(value)); }
  void setText(std::string_view key, std::string_view value) override {
    put(key, SettingValue(std::string(value)));
  }
  void flush() override {}
  std::uint64_t revision() const override { return revision_; }
  std::vector<SettingEntry> entries() const override {
    std::vector<SettingEntry> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_) out.push_back(SettingEntry{k, v});
    return out;
  }

 protected:
  // Writes a value where it is kept; `known` tells that the key has a value already. False on failure.
  virtual bool persist(std::string_view, const SettingValue&, bool /*known*/) { return true; }
  ValueMap values_;
  std::uint64_t revision_ = newSettingsRevision();
  bool keptAll_ = true;  // every value in memory has been written where it is kept

 private:
  void put(std::string_view key, SettingValue value) {
    auto it = values_.find(key);
    const bool known = it != values_.end();
    // A value the store already holds is kept already, unless a write has ever failed.
    if (known && keptAll_ && it->second == value) return;
    if (!persist(key, value, known)) keptAll_ = false;
    revision_ = newSettingsRevision();
    if (!known)
      values_.emplace(std::string(key), std::move(value));
    else
      it->second = std::move(value);
  }
};

void warn(Log* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void warn(Log* log, const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  (log ? *log : eng::log()).write(LogLevel::Warning, buf);
}

bool fileExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Rename without ever replacing an existing file.
bool renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
#endif
  // Filesystems without renameat2 support: a hard link fails when the target exists.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
  if (errno == EEXIST) return false;
  // No hard links either (some mounted filesystems): check, then rename.
  if (fileExists(to)) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void syncDirectoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// ---- The record file ----
// A kept profile's sets reach the database through a file beside it, "<profile>-sets": the game's thread
// appends one record per set (or per group) with one write(), which the system holds from then on, so the
// set survives a killed process without waiting for SQLite's commit. The checkpointer applies the records
// to the database in one transaction per batch and syncs it; the file starts over once everything in it is
// in the synced database. A record:
//   u32 size (of the whole record) | u64 number | u32 entries | entries | u32 CRC-32 of all before it
// an entry: u8 type | u32 key length | key | int: i32, bool: u8, text: u32 length | bytes; all little-endian.
// Numbers go up by one from record to record and across the records the database has taken in (its
// applied_sets row holds the last); a record that is cut off, fails its checksum or breaks the numbering
// ends what is read.
constexpr const char* kSetsSuffix = "-sets";
constexpr std::size_t kRecordHeader = 16, kRecordTrailer = 4;

std::uint32_t crc32(const char* data, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void putLe(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void setLe(std::string& out, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t getLe(const char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// Builds one record in a buffer that is kept from record to record (no allocation once it is large enough).
class RecordBuilder {
 public:
  RecordBuilder() { buf_.reserve(8192); }  // a level's end with a saved board fits: no set grows it in play
  void begin() {
    buf_.assign(kRecordHeader, '\0');
    count_ = 0;
  }
  void add(std::string_view key, const SettingValue& value) {
    if (auto* i = std::get_if<int>(&value)) {
      buf_.push_back(static_cast<char>(kInt));
      putKey(key);
      putLe(buf_, static_cast<std::uint32_t>(*i), 4);
    } else if (auto* b = std::get_if<bool>(&value)) {
      buf_.push_back(static_cast<char>(kBool));
      putKey(key);
      buf_.push_back(*b ? 1 : 0);
    } else {
      const auto& s = std::get<std::string>(value);
      buf_.push_back(static_cast<char>(kText));
      putKey(key);
      putLe(buf_, s.size(), 4);
      buf_.append(s);
    }
    ++count_;
  }
  bool empty() const { return count_ == 0; }
  std::string_view finish(std::uint64_t number) {
    setLe(buf_, 0, buf_.size() + kRecordTrailer, 4);
    setLe(buf_, 4, number, 8);
    setLe(buf_, 12, count_, 4);
    putLe(buf_, crc32(buf_.data(), buf_.size()), 4);
    return buf_;
  }

 private:
  void putKey(std::string_view key) {
    putLe(buf_, key.size(), 4);
    buf_.append(key);
  }
  std::string buf_;
  std::uint32_t count_ = 0;
};

// Calls fn(key, value) for each entry of a record's body, in order, while fn answers true; false when the
// body does not decode or fn refused.
template <class Fn>
bool forEachEntry(std::string_view body, std::uint32_t count, Fn&& fn) {
  std::size_t at = 0;
  auto take = [&](std::size_t n, const char*& out) {
    if (body.size() - at < n) return false;
    out = body.data() + at;
    at += n;
    return true;
  };
  for (std::uint32_t e = 0; e < count; ++e) {
    const char *type, *len, *key, *v;
    if (!take(1, type) || !take(4, len)) return false;
    const std::size_t keyLen = getLe(len, 4);
    if (!take(keyLen, key)) return false;
    SettingValue value;
    switch (*type) {
      case kInt:
        if (!take(4, v)) return false;
        value = static_cast<int>(static_cast<std::uint32_t>(getLe(v, 4)));
        break;
      case kBool:
        if (!take(1, v)) return false;
        value = *v != 0;
        break;
      case kText: {
        if (!take(4, len)) return false;
        const std::size_t textLen = getLe(len, 4);
        if (!take(textLen, v)) return false;
        value = std::string(v, textLen);
        break;
      }
      default:
        return false;
    }
    if (!fn(std::string_view(key, keyLen), value)) return false;
  }
  return at == body.size();
}

struct Record {
  std::uint64_t number;
  std::uint32_t count;
  std::string_view body;  // the entries
  std::size_t end;        // where the next record starts
};

// The record at `at`, when it is whole, its checksum holds and its entries decode.
std::optional<Record> recordAt(std::string_view bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < kRecordHeader + kRecordTrailer) return std::nullopt;
  const char* p = bytes.data() + at;
  const std::size_t size = getLe(p, 4);
  if (size < kRecordHeader + kRecordTrailer || size > bytes.size() - at) return std::nullopt;
  if (getLe(p + size - kRecordTrailer, 4) != crc32(p, size - kRecordTrailer)) return std::nullopt;
  Record r{getLe(p + 4, 8), static_cast<std::uint32_t>(getLe(p + 12, 4)),
           std::string_view(p + kRecordHeader, size - kRecordHeader - kRecordTrailer), at + size};
  if (!forEachEntry(r.body, r.count, [](std::string_view, const SettingValue&) { return true; })) return std::nullopt;
  return r;
}

// Calls fn(key, value) for every entry of records laid back to back (each one whole: built here, or kept
// by readRecords); false when one does not decode or fn refused.
template <class Fn>
bool forEachSet(std::string_view records, Fn&& fn) {
  for (std::size_t at = 0; at < records.size();) {
    auto r = recordAt(records, at);
    if (!r || !forEachEntry(r->body, r->count, fn)) return false;
    at = r->end;
  }
  return true;
}

// What a record file holds beyond a database that has taken in the records up to `applied`.
struct PendingRecords {
  std::string records;        // those not yet in the database, whole, in order
  std::uint64_t last = 0;     // the number of the last of them (`applied` when there are none)
  std::size_t trustedEnd = 0; // where the records that were read end
  bool gap = false;           // a good record further on was skipped: records between are missing
};

PendingRecords pendingRecords(std::string_view bytes, std::uint64_t applied) {
  PendingRecords out;
  out.last = applied;
  std::size_t at = 0;
  while (auto r = recordAt(bytes, at)) {
    if (r->number == out.last + 1) {
      out.records.append(bytes.substr(at, r->end - at));
      out.last = r->number;
    } else if (r->number > out.last + 1) {
      out.gap = true;
      break;
    } else if (!out.records.empty()) {
      break;  // an older record after newer ones: left from before the file started over
    }
    at = r->end;  // older than the database: taken in already
  }
  out.trustedEnd = at;
  return out;
}

std::string readWhole(int fd) {
  std::string bytes;
  char buf[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

bool writeWhole(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

// The statements that write rows, prepared once on one connection: the game's (its own commits) or the
// checkpointer's (the record file's batches).
class RowWriter {
 public:
  explicit RowWriter(sqlite3* db) : db_(db) {}
  ~RowWriter() {
    for (sqlite3_stmt* st : {upsert_, update_, begin_, beginWriting_, commit_, mark_}) sqlite3_finalize(st);
  }
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  bool prepare() {
    return prep("INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)", upsert_) &&
           prep("UPDATE settings SET type = ?2, value = ?3 WHERE key = ?1", update_) && prep("BEGIN", begin_) &&
           prep("BEGIN IMMEDIATE", beginWriting_) && prep("COMMIT", commit_) &&
           prep("INSERT OR REPLACE INTO applied_sets(id, seq) VALUES(0, ?1)", mark_);
  }

  // Writes one value; `known` tells that the key has a row already. Answers sqlite3_step's code.
  int put(std::string_view key, const SettingValue& value, bool known) {
    // A key that has a row already is updated in place: the row keeps its place in the key's index, so
    // the commit writes one page instead of the two a replacing insert writes.
    int rc = known ? write(update_, key, value) : SQLITE_DONE;
    if (!known || (rc == SQLITE_DONE && sqlite3_changes(db_) == 0)) rc = write(upsert_, key, value);
    return rc;
  }
  bool begin() { return step(begin_) == SQLITE_DONE; }
  bool commit() { return step(commit_) == SQLITE_DONE; }
  void rollback() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // Writes the sets of whole records laid back to back and marks the last record taken in, all in one
  // transaction, so that a kill at any point leaves the database with all of them or none.
  bool apply(std::string_view records, std::uint64_t last) {
    if (step(beginWriting_) != SQLITE_DONE) return false;
    bool ok = forEachSet(records, [&](std::string_view key, const SettingValue& value) {
      return put(key, value, true) == SQLITE_DONE;
    });
    if (ok) {
      sqlite3_reset(mark_);
      sqlite3_bind_int64(mark_, 1, static_cast<sqlite3_int64>(last));
      ok = step(mark_) == SQLITE_DONE && commit();
    }
    if (!ok) rollback();
    return ok;
  }

 private:
  bool prep(const char* sql, sqlite3_stmt*& st) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) == SQLITE_OK;
  }
  // Runs one of the two writing statements (key ?1, type ?2, value ?3).
  static int write(sqlite3_stmt* st, std::string_view key, const SettingValue& value) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&value)) {
      sqlite3_bind_int(st, 2, kInt);
      sqlite3_bind_int64(st, 3, *i);
    } else if (auto* b = std::get_if<bool>(&value)) {
      sqlite3_bind_int(st, 2, kBool);
      sqlite3_bind_int(st, 3, *b ? 1 : 0);
    } else {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_int(st, 2, kText);
      sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    return step(st);
  }
  static int step(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc;
  }

  sqlite3* db_;
  sqlite3_stmt *upsert_ = nullptr, *update_ = nullptr, *begin_ = nullptr, *beginWriting_ = nullptr,
               *commit_ = nullptr, *mark_ = nullptr;
};

// The number of the last record the database has taken in (0 for a profile that never had any).
std::uint64_t appliedRecords(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  std::uint64_t last = 0;
  if (sqlite3_prepare_v2(db, "SELECT seq FROM applied_sets WHERE id = 0", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    last = static_cast<std::uint64_t>(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  return last;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The checkpointer's own connection to the profile, or null.
sqlite3* openCheckpointConnection(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  // A fresh connection knows the log only once it has read the database's header. Its own commits (the log's
  // new start, below) sync nothing but the new log's header.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  return db;
}

// Writes the database's version number over itself (no byte of the database changes). When the log has been
// folded in completely and nobody reads it, this write starts it over from its beginning, and the new log's
// header, which SQLite syncs before any frame may follow it, is synced here, on the caller's thread. Otherwise
// it appends one frame. Either way the next commit of any connection appends to the log: it writes no header
// and waits for no disk.
bool restartLog(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int version = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) != SQLITE_OK) return false;
  const bool read = sqlite3_step(st) == SQLITE_ROW;
  if (read) version = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  if (!read) return false;
  char sql[80];
  std::snprintf(sql, sizeof sql, "BEGIN IMMEDIATE; PRAGMA user_version=%d; COMMIT", version);
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

#if LUMO_NO_THREADS
// A build without threads (the web page, whose files live in memory and are copied to browser storage)
// checkpoints inline on its own connection after every change: no disk to wait for, and the log stays
// short for the copy the page keeps.
class Checkpointer {
 public:
  explicit Checkpointer(std::string path) : path_(std::move(path)) {}
  ~Checkpointer() { stop(); }
  void changed() { checkpoint(); }
  void now() { checkpoint(); }
  void logHolds(int) {}  // every change is folded in at once already
  void holdBack() {}
  void release() {}
  // No record file without a thread to take its records in (see the threaded one).
  void startFrom(std::uint64_t) {}
  void append(std::string_view, std::uint64_t) {}
  std::uint64_t durable() const { return 0; }
  void stop() {
    stopped_ = true;
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  void checkpoint() {
    if (stopped_) return;
    if (db_ == nullptr && !broken_) {
      db_ = openCheckpointConnection(path_);
      broken_ = db_ == nullptr;
    }
    if (db_ != nullptr) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  bool stopped_ = false, broken_ = false;
};
#else
// Folds the log into the database and syncs both, on a thread of its own with its own connection: about
// half a second after a change (so that a change survives a power cut within a second, while the frame
// that made it never waits for a disk), and at once when asked (background, exit). With a record file, it
// first writes the records handed over since the last time into the database, in one transaction.
class Checkpointer {
 public:
  explicit Checkpointer(std::string path) : path_(std::move(path)) {}
  ~Checkpointer() { stop(); }

  // The database has taken in the records up to `applied` (before any is handed over). The thread and
  // room for a burst's records are made now, so that no set in play allocates for them.
  void startFrom(std::uint64_t applied) {
    durable_ = applied;
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.reserve(2 * kUrgentBytes);  // pages are touched only as records fill them
    batch_.reserve(2 * kUrgentBytes);
    startLocked();
  }
  // Hands over whole records, numbered up to `last`, to be written into the database. The buffers are
  // swapped with the thread's, so that once both are large enough this allocates nothing.
  void append(std::string_view records, std::uint64_t last) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.append(records);
    pendingLast_ = last;
    startLocked();
    if (pending_.size() >= kUrgentBytes && !urgent_) {  // a burst: no need to gather for half a second
      dirty_ = true;
      urgent_ = true;
      wake_.notify_one();
      return;
    }
    if (dirty_) return;
    dirty_ = true;
    wake_.notify_one();
  }
  static constexpr std::size_t kUrgentBytes = 256 * 1024;
  // The last record that is in the database, synced (it survives a power cut).
  std::uint64_t durable() const { return durable_.load(std::memory_order_acquire); }

  void changed() {
    std::lock_guard<std::mutex> lock(mutex_);
    startLocked();
    // Only the wait for a first change wakes on this; while changes are being gathered the thread sleeps
    // on, and waking it on every set would have it fight the game's thread for the lock.
    if (dirty_) return;
    dirty_ = true;
    wake_.notify_one();
  }

  // Told after each commit of the game's connection, which does not checkpoint by itself (that would copy
  // and sync on the frame that made the commit). A log this long is folded in at once instead of after the
  // half second, so a long burst of writes does not keep growing it; the thread is woken once per fold.
  void logHolds(int pages) {
    if (pages < kFoldPages || folding_.exchange(true)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    startLocked();
    dirty_ = true;
    urgent_ = true;
    wake_.notify_one();
  }
  static constexpr int kFoldPages = 1000;
  // Waits for the fold in flight, if any (a few seconds at most), and starts no other until release(). The
  // log is no longer held at its place either, so that the caller's fold can reach its end.
  void holdBack() {
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = true;
    if (finished_.wait_for(lock, std::chrono::seconds(5), [&] { return !inFold_; })) pin_.release();
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
  }

  // Runs a checkpoint now and waits for it (a few seconds at most: a disk that hangs must not hang the app).
  void now() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable() && !dirty_) return;  // nothing was written in this run
    startLocked();
    const std::uint64_t ticket = ++requested_;
    dirty_ = true;
    urgent_ = true;
    wake_.notify_one();
    finished_.wait_for(lock, std::chrono::seconds(5), [&] { return done_ >= ticket || broken_; });
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void startLocked() {
    if (!thread_.joinable() && !stopping_) thread_ = std::thread([this] { run(); });
  }

  void run() {
    sqlite3* db = openCheckpointConnection(path_);
    sqlite3* reader = db ? openCheckpointConnection(path_) : nullptr;
    // A batch of records counts as taken in once it is synced: its commit syncs the log (FULL), and
    // the record file may start over from then on.
    std::optional<RowWriter> rows;
    if (db) rows.emplace(db);
    if (db && (!exec(db, "PRAGMA synchronous=FULL") || !rows->prepare())) {
      rows.reset();
      sqlite3_close(reader);
      sqlite3_close(db);
      db = reader = nullptr;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    pin_.db = reader;
    broken_ = db == nullptr;
    finished_.notify_all();
    while (db) {
      wake_.wait(lock, [&] { return dirty_ || stopping_; });
      if (stopping_) break;
      if (!urgent_) {  // gather the changes of the next half second into one checkpoint
        wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return urgent_ || stopping_; });
        if (stopping_) break;
      }
      dirty_ = false;
      urgent_ = false;
      const std::uint64_t ticket = requested_;
      inFold_ = !held_;  // held back: the game's connection is folding the log in itself
      takeBatchLocked();
      lock.unlock();
      const bool applied = applyBatch(*rows);
      if (inFold_) fold(db);
      folding_ = false;
      lock.lock();
      settleBatchLocked(applied);
      inFold_ = false;
      done_ = ticket;
      finished_.notify_all();
    }
    // Records still handed over go into the database before the store closes (its exit).
    if (db && !pending_.empty()) {
      takeBatchLocked();
      lock.unlock();
      const bool applied = applyBatch(*rows);
      lock.lock();
      settleBatchLocked(applied);
    }
    pin_.release();
    pin_.db = nullptr;
    lock.unlock();
    rows.reset();
    sqlite3_close(reader);
    sqlite3_close(db);
  }

  void takeBatchLocked() {
    batch_.swap(pending_);
    batchLast_ = pendingLast_;
  }
  // The batch's records in one transaction, synced before it counts as done: the game's thread starts
  // the record file over once everything in it is durable here.
  bool applyBatch(RowWriter& rows) {
    if (batch_.empty()) return true;
    return rows.apply(batch_, batchLast_);
  }
  void settleBatchLocked(bool applied) {
    if (batch_.empty()) return;
    if (applied) {
      durable_.store(batchLast_, std::memory_order_release);
    } else {  // kept for the next round, ahead of what came meanwhile
      batch_.append(pending_);
      pending_.swap(batch_);
      dirty_ = true;
    }
    batch_.clear();
  }

  // A read transaction on a connection of its own. SQLite starts the log over at the first commit after the
  // log was folded in completely, unless a reader is still in it; then it appends. Starting over writes a new
  // header and syncs it before anything follows, which must not happen in the game's commit. While the log is
  // short it is held this way, and only the checkpointer starts it over, once it is long.
  struct LogPin {
    sqlite3* db = nullptr;
    bool held = false;
    void hold() {
      if (!db || held) return;
      held = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;
      if (!held && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void release() {
      if (!held) return;
      held = false;
      if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  };

  // One fold, on the thread's own connection. PASSIVE never waits on the game's connection; with a full or
  // normal sync setting it syncs the log before copying and the database after. The pin is taken again first,
  // where the log ends now, so that the fold can still copy everything written until then.
  void fold(sqlite3* db) {
    pin_.release();
    pin_.hold();
    int logged = 0, copied = 0;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) != SQLITE_OK) return;
    if (logged < kFoldPages) return;
    // A long log starts over, here. If the game's connection wrote meanwhile, or this start fails, the log
    // stays unheld, so that a fold of the game's own (holdBack) can still reach its end and start it over.
    pin_.release();
    if (copied == logged && restartLog(db)) pin_.hold();
  }

  std::string path_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  bool dirty_ = false, urgent_ = false, stopping_ = false, broken_ = false;
  std::atomic<bool> folding_{false};  // a fold asked for by logHolds has not run yet
  bool held_ = false, inFold_ = false;
  LogPin pin_;  // used by the thread in a fold, and by holdBack while no fold runs
  std::uint64_t requested_ = 0, done_ = 0;
  std::string pending_, batch_;  // records handed over, and those being written (the thread's own)
  std::uint64_t pendingLast_ = 0, batchLast_ = 0;
  std::atomic<std::uint64_t> durable_{0};
};
#endif

// Opens a profile's record file and takes its lock, which a store keeps for its lifetime (never waiting
// for it: another store that has it is running). Answers the descriptor, or -1 with the reason.
enum class RecordFileState { Ours, Absent, Held, Unusable };

bool sameFile(int fd, const std::string& path) {
  struct stat mine{}, named{};
  return ::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
         mine.st_ino == named.st_ino;
}

#if !LUMO_NO_THREADS
int lockRecordFile(const std::string& profile, bool create, RecordFileState& state) {
  const std::string file = profile + kSetsSuffix;
  // Made with the database's own permissions, as SQLite makes its log.
  struct stat db{};
  const mode_t mode = ::stat(profile.c_str(), &db) == 0 ? (db.st_mode & 0777) : 0600;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), mode);
    if (fd < 0) {
      state = errno == ENOENT ? RecordFileState::Absent : RecordFileState::Unusable;
      return -1;
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool same = sameFile(fd, file);
    if (locked && same) {
      state = RecordFileState::Ours;
      return fd;
    }
    ::close(fd);
    if (same) {
      state = RecordFileState::Held;
      return -1;
    }
    // Its owner removed it while closing (or it was replaced): the file there now is the one to take.
  }
  state = RecordFileState::Unusable;
  return -1;
}
#endif

void applyToValues(std::string_view records, ValueMap& values) {
  forEachSet(records, [&](std::string_view key, const SettingValue& value) {
    auto it = values.find(key);
    if (it == values.end())
      values.emplace(std::string(key), value);
    else
      it->second = value;
    return true;
  });
}

bool loadRows(sqlite3* db, ValueMap& values);

// The values of a profile whose record file another store owns (or that is only read): the database's
// rows and the records beyond them, read within one read transaction of the database so that the two fit.
// The owner starts its file over only after the database took it in, so a file that starts past the rows
// read was started over meanwhile, and the reading is done again.
bool loadWithRecords(sqlite3* db, const std::string& recordFile, ValueMap& values) {
  for (int attempt = 0;; ++attempt) {
    ValueMap rows;
    const bool inTransaction = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    bool ok = loadRows(db, rows);
    const std::uint64_t applied = ok ? appliedRecords(db) : 0;
    std::string bytes;
    if (ok) {
      const int fd = ::open(recordFile.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        bytes = readWhole(fd);
        ::close(fd);
      }
    }
    if (inTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (!ok) return false;
    PendingRecords pending = pendingRecords(bytes, applied);
    if (pending.gap && attempt < 5) continue;
    applyToValues(pending.records, rows);
    values = std::move(rows);
    return true;
  }
}

// SQLite's persistent store. Journal choice: WAL with synchronous=NORMAL.
//
// A kept profile's sets go to its record file (above), one write() each, which is all a set costs the
// game's thread; the checkpointer writes them into the database about half a second later, or at once
// when asked, and syncs them. A record is whole or absent after a kill (its checksum), so a group, one
// record, is kept whole or not at all.
//
// Without the record file (a scratch profile, a build without threads, or a profile whose record file
// another store has) every set is one autocommit transaction; its commit appends the changed page to the
// log with write() before sqlite3_step returns, so the value is in the operating system's hands and
// survives a kill at any later moment; a commit cut off midway is discarded on recovery by the log's frame
// checksums (no torn profile). The log is synced by the checkpoints (the checkpointer's, about half a
// second after a change, and sync() at background and exit), so a power cut loses at most the last
// second. A commit costs no fsync at all; a rollback journal, or WAL with synchronous=FULL, costs one or
// more fsyncs per set on the frame that made it.
class SqliteStore : public MapStore {
 public:
  SqliteStore(sqlite3* db, std::string path, Log* log)
      : db_(db), path_(std::move(path)), log_(log), checkpointer_(path_) {
    rows_.emplace(db_);
  }
  // A profile that only has to outlive a killed process (one the runner deletes at its end) skips every
  // sync: no checkpointer, and the commits are handed to the system just the same.
  void setProcessOnly() { processOnly_ = true; }
  // A kept profile that commits its own sets leaves checkpoints to the checkpointer: SQLite's own one, at
  // 1000 pages, would run on the game's connection inside a commit (a copy and two syncs in one frame).
  // This hook takes its place.
  void watchLog() { sqlite3_wal_hook(db_, &SqliteStore::committed, this); }
  ~SqliteStore() override {
    while (groupDepth_ > 0) endGroup();
    checkpointer_.stop();  // takes in the records handed over; its connection closes first, so that ours
                           // is the last and removes the log
    closeRecordFile();
    rows_.reset();
    sqlite3_close(db_);  // checkpoints the log into the database, syncs it and removes the log
  }

  bool prepare() { return rows_->prepare(); }

  // Loads every row into memory; false when the table's contents cannot be read.
  bool load();

  // Takes the profile's record file when no other store has it: a kept profile's sets go there from now
  // on, a scratch profile's are committed directly. Records a killed run left are read first (a cut-off or
  // damaged last record is dropped) and count at once; they reach the database as any others (a scratch
  // profile: now, and the file goes). Answers whether sets go to the record file.
  bool takeRecordFile() {
#if LUMO_NO_THREADS
    return false;  // nothing would take the records in
#else
    const std::string file = path_ + kSetsSuffix;
    RecordFileState state = RecordFileState::Absent;
    const int fd = lockRecordFile(path_, !processOnly_, state);
    if (state == RecordFileState::Absent) return false;
    if (fd < 0) {  // another store's: its records count for reading, this store commits its own sets
      ValueMap values;
      if (loadWithRecords(db_, file, values)) values_ = std::move(values);
      return false;
    }
    const std::uint64_t applied = appliedRecords(db_);
    const std::string bytes = readWhole(fd);
    PendingRecords pending = pendingRecords(bytes, applied);
    applyToValues(pending.records, values_);
    if (processOnly_) {
      if (pending.records.empty() || rows_->apply(pending.records, pending.last)) {
        if (sameFile(fd, file)) ::unlink(file.c_str());
      }
      ::close(fd);
      return false;
    }
    // Sets are written after the records read; whatever lies beyond them goes for good first (a power cut
    // can leave a later record whole behind a damaged one, which must never follow a new record).
    const std::size_t keep = pending.records.empty() ? 0 : pending.trustedEnd;
    if (bytes.size() > keep && (::ftruncate(fd, static_cast<off_t>(keep)) != 0 || ::fdatasync(fd) != 0)) {
      ::close(fd);
      return false;
    }
    setsFd_ = fd;
    journaling_ = true;
    writeAt_ = static_cast<off_t>(keep);
    lastRecord_ = pending.last;
    checkpointer_.startFrom(applied);
    if (!pending.records.empty()) checkpointer_.append(pending.records, pending.last);
    return true;
#endif
  }

  // A group is one record, or one transaction: its sets go to the file or the log together, at its end.
  void beginGroup() override {
    if (groupDepth_++ > 0) return;
    if (journaling_) {
      record_.begin();
      return;
    }
    groupOpen_ = rows_->begin();
    groupChanged_ = false;
  }
  void endGroup() override {
    if (groupDepth_ == 0 || --groupDepth_ > 0) return;
    if (journaling_) {
      if (!record_.empty() && !writeRecord()) keptAll_ = false;
      return;
    }
    if (!groupOpen_) return;
    groupOpen_ = false;
    if (!rows_->commit()) {
      warn(log_, "settings: could not keep the last changes in %s (%s); they may be lost at exit.", path_.c_str(),
           sqlite3_errmsg(db_));
      rows_->rollback();
      keptAll_ = false;
      return;
    }
    if (groupChanged_ && !processOnly_) checkpointer_.changed();
  }

  // Sets are in the system's hands already and the checkpointer has been told; nothing waits for a disk.
  void flush() override {}
  void sync() override {
    if (!processOnly_) checkpointer_.now();
  }

 protected:
  bool persist(std::string_view key, const SettingValue& value, bool known) override {
    if (journaling_) {
      if (groupDepth_ == 0) record_.begin();
      record_.add(key, value);
      return groupDepth_ > 0 || writeRecord();
    }
    const int rc = rows_->put(key, value, known);
    if (rc != SQLITE_DONE) {
      // The value stays in memory for this run; say so once per failing stretch, not on every set.
      if (!failing_)
        warn(log_, "settings: could not write \"%.*s\" to %s (%s); values changed from now on may be lost "
                   "at exit. Check the free disk space and the file's permissions.",
             static_cast<int>(key.size()), key.data(), path_.c_str(), sqlite3_errmsg(db_));
      failing_ = true;
      // A failed statement may have ended the group's transaction; later sets then commit one by one.
      if (groupOpen_ && sqlite3_get_autocommit(db_)) groupOpen_ = false;
      return false;
    }
    failing_ = false;
    if (groupOpen_)
      groupChanged_ = true;  // told at the group's commit
    else if (!processOnly_)
      checkpointer_.changed();
    return true;
  }

 private:
  // Appends the record being built to the file and hands it to the checkpointer. The file starts over
  // whenever everything in it is in the synced database; what is left further on is older and is never
  // read again (a reading stops at the first record that does not follow).
  bool writeRecord() {
    if (checkpointer_.durable() != lastRecord_ && writeAt_ >= kRestartBytes && !outrun_) {
      // A long burst outran the checkpointer: caught up once, the file stays bounded. Should the database
      // take nothing in (locked by another program, a full disk), the file grows instead of every set
      // waiting, until the database takes everything in again.
      checkpointer_.now();
      outrun_ = checkpointer_.durable() != lastRecord_;
    }
    if (checkpointer_.durable() == lastRecord_) {
      writeAt_ = 0;
      outrun_ = false;
    }
    const std::string_view record = record_.finish(lastRecord_ + 1);
    if (writeWhole(setsFd_, record, writeAt_)) {
      writeAt_ += static_cast<off_t>(record.size());
      ++lastRecord_;
      checkpointer_.append(record, lastRecord_);
      failing_ = false;
      return true;
    }
    const int err = errno;
    // The file cannot take it (a full disk): once everything handed over is in the database, the sets are
    // committed there directly from now on, this one first.
    checkpointer_.now();
    if (checkpointer_.durable() == lastRecord_ && ::ftruncate(setsFd_, 0) == 0) {
      journaling_ = false;  // the file stays open, and locked, until the close removes it
      watchLog();
      warn(log_, "settings: could not write to %s%s (%s); changes go to the profile directly from now on.",
           path_.c_str(), kSetsSuffix, std::strerror(err));
      const bool ok = rows_->begin() && forEachSet(record, [&](std::string_view key, const SettingValue& value) {
                        return rows_->put(key, value, true) == SQLITE_DONE;
                      }) && rows_->commit();
      if (!ok) rows_->rollback();
      checkpointer_.changed();
      return ok;
    }
    if (!failing_)
      warn(log_, "settings: could not write to %s%s (%s); values changed from now on may be lost at exit. "
                 "Check the free disk space and the file's permissions.",
           path_.c_str(), kSetsSuffix, std::strerror(err));
    failing_ = true;
    return false;
  }
  static constexpr off_t kRestartBytes = 1 << 20;

  // At the close: once everything in it is in the synced database, the record file goes.
  void closeRecordFile() {
    if (setsFd_ < 0) return;
    const std::string file = path_ + kSetsSuffix;
    if (checkpointer_.durable() == lastRecord_ && sameFile(setsFd_, file)) ::unlink(file.c_str());
    ::close(setsFd_);  // and with it the lock
    setsFd_ = -1;
  }

  static int committed(void* self, sqlite3* db, const char*, int pages) {
    Checkpointer& checkpointer = static_cast<SqliteStore*>(self)->checkpointer_;
    if (pages < kOwnFoldPages) {
      checkpointer.logHolds(pages);
      return SQLITE_OK;
    }
    // Writes that never pause outrun the checkpointer: its folds never reach the end of the log, so the log
    // never starts over. Then this connection folds it in itself, as SQLite would, after waiting for the
    // checkpointer's fold in flight (two folds at once: the second one does nothing).
    checkpointer.holdBack();
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    checkpointer.release();
    return SQLITE_OK;
  }
  static constexpr int kOwnFoldPages = 4000;

  sqlite3* db_;
  std::optional<RowWriter> rows_;
  int groupDepth_ = 0;
  bool groupOpen_ = false;     // the group's transaction has begun
  bool groupChanged_ = false;  // a set of the open group was written
  std::string path_;
  Log* log_;
  bool failing_ = false;
  bool processOnly_ = false;
  // The record file when this store has it: its descriptor (holding the lock), whether sets go there,
  // where the next record goes, and the number of the last record written.
  int setsFd_ = -1;
  bool journaling_ = false;
  off_t writeAt_ = 0;
  std::uint64_t lastRecord_ = 0;
  bool outrun_ = false;  // waited for the checkpointer at the file's bound, and it did not catch up
  RecordBuilder record_;
  Checkpointer checkpointer_;
};

bool SqliteStore::load() { return loadRows(db_, values_); }


// The game's connection waits for a lock held elsewhere (the checkpointer starting a new log holds the write
// lock for one sync of its header) in steps of a tenth of a millisecond, not SQLite's default of a
// millisecond and more, so that a set made meanwhile goes on soon after the lock is free; two seconds at least
// in all, as before.
int waitInShortSteps(void*, int tries) {
  using Clock = std::chrono::steady_clock;
  thread_local Clock::time_point since;
  if (tries == 0) since = Clock::now();
  if (Clock::now() - since >= std::chrono::seconds(2)) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(100));
  return 1;
}

// Answers "ok", or the reason the file is unusable. `code` is SQLite's error when the check could not run
// at all, SQLITE_OK when it ran (a verdict other than "ok" then means damage).
std::string checkIntegrity(sqlite3* db, int& code) {
  sqlite3_stmt* st = nullptr;
  code = SQLITE_OK;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      verdict = t ? reinterpret_cast<const char*>(t) : "no answer";
    }
  }
  if (rc != SQLITE_ROW) {
    code = sqlite3_extended_errcode(db);
    if (code == SQLITE_OK) code = rc;
    verdict = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  return verdict;
}

std::int64_t fileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// SQLite reads missing pages at the end of a file as zeros, so a cut-off file can pass quick_check. When
// no log or journal is pending, the file must hold every page its header counts. (With a log pending the
// file may legitimately be short: a checkpoint cut off midway is finished from the log.)
std::string truncationOf(const std::string& path) {
  if (fileSize(path + "-wal") > 0 || fileSize(path + "-journal") > 0) return {};
  std::int64_t size = fileSize(path);
  if (size <= 0) return {};  // absent or empty: a new database
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  unsigned char h[100];
  std::size_t got = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (got < sizeof h) return "shorter than a database header";
  if (std::memcmp(h, "SQLite format 3", 16) != 0) return {};  // quick_check names this one
  auto be32 = [&](int at) {
    return (std::uint32_t(h[at]) << 24) | (std::uint32_t(h[at + 1]) << 16) | (std::uint32_t(h[at + 2]) << 8) |
           std::uint32_t(h[at + 3]);
  };
  std::int64_t pageSize = (h[16] << 8) | h[17];
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return "bad page size in the header";
  if (size % pageSize != 0) return "the file ends inside a page";
  bool countValid = be32(24) == be32(92) && be32(28) != 0;
  if (countValid && size < static_cast<std::int64_t>(be32(28)) * pageSize) return "pages missing at the end";
  return {};
}

// Why a profile could not be opened for writing. Only a file SQLite cannot read as a database is damaged;
// a file it may not write (permissions, a read-only folder or disk) is healthy and is read as it stands.
enum class OpenResult { Ok, Damaged, Busy, Unwritable };

OpenResult classify(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return OpenResult::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return OpenResult::Busy;
    default:
      return OpenResult::Unwritable;
  }
}

// Loads every row of the settings table; false when it cannot be read.
bool loadRows(sqlite3* db, ValueMap& values) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &st, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(st, 0);
    if (!k) continue;
    std::string key(reinterpret_cast<const char*>(k), static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    int type = sqlite3_column_int(st, 1);
    SettingValue v;
    if (type == kInt) {
      v = static_cast<int>(sqlite3_column_int64(st, 2));
    } else if (type == kBool) {
      v = sqlite3_column_int(st, 2) != 0;
    } else {
      const unsigned char* t = sqlite3_column_text(st, 2);
      v = t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, 2)))
            : std::string();
    }
    values[std::move(key)] = std::move(v);
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

// The integrity check before anything writes, so that a damaged file is kept aside with its bytes as they
// were. A verdict other than "ok" is damage; a check that could not run says why through classify().
OpenResult checkBeforeUse(sqlite3* db, std::string& why) {
  int code = SQLITE_OK;
  std::string verdict = checkIntegrity(db, code);
  if (verdict == "ok") return OpenResult::Ok;
  why = verdict;
  return code == SQLITE_OK ? OpenResult::Damaged : classify(code);
}

OpenResult tryOpen(const std::string& path, Log* log, ProfileDurability durability,
                   std::unique_ptr<SettingsStore>& out, std::string& why) {
  const bool processOnly = durability == ProfileDurability::ProcessOnly;
  if (std::string cut = truncationOf(path); !cut.empty()) {
    why = cut;
    return OpenResult::Damaged;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return classify(rc);
  }
  sqlite3_busy_handler(db, &waitInShortSteps, nullptr);
  sqlite3_extended_result_codes(db, 1);
  if (sqlite3_db_readonly(db, "main") == 1) {  // SQLite fell back to reading: the file may not be written
    why = "the file is read-only";
    sqlite3_close(db);
    return OpenResult::Unwritable;
  }
  if (OpenResult r = checkBeforeUse(db, why); r != OpenResult::Ok) {
    sqlite3_close(db);
    return r;
  }
  auto store = std::make_unique<SqliteStore>(db, path, log);  // owns db from here on
  if (processOnly) store->setProcessOnly();
  // A scratch profile waits for no disk, not even while a new file switches to the log: its sync level
  // goes first. (A kept profile switches at full sync, then commits at NORMAL.)
  const char* journal = "PRAGMA journal_mode=WAL";
  const char* sync = processOnly ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL";
  if (!exec(db, processOnly ? sync : journal) || !exec(db, processOnly ? journal : sync) ||
      !exec(db, "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                "value); CREATE TABLE IF NOT EXISTS applied_sets(id INTEGER PRIMARY KEY, seq INTEGER NOT NULL)") ||
      // A profile's records are numbered on from a random start of its own, so that records left beside a
      // profile that was since deleted or replaced never follow the new one's.
      !exec(db, "INSERT OR IGNORE INTO applied_sets(id, seq) VALUES(0, random() & 281474976710655)") ||
      !store->prepare() || !store->load()) {
    why = sqlite3_errmsg(db);
    OpenResult r = classify(sqlite3_extended_errcode(db));
    store.reset();
    return r;
  }
  if (store->takeRecordFile() || processOnly) {
    out = std::move(store);
    return OpenResult::Ok;
  }
  // The game's connection commits: the log's header is written and synced now, at the opening, not by the
  // first set (in some frame of play). Should this fail, that set does it, as it would have anyway.
  store->watchLog();
  restartLog(db);
  out = std::move(store);
  return OpenResult::Ok;
}

// A URI naming `path`, for the open flags that only URIs carry.
std::string fileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (char ch : path) {
    if (ch == '%' || ch == '?' || ch == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(ch));
      uri += buf;
    } else {
      uri += ch;
    }
  }
  return uri + "?" + query;
}

// Reads a profile that may not be written. Read-only first, so that a log left by a killed run is still
// read; where not even the log's index can be made (a read-only folder), as an unchanging file.
OpenResult readOnly(const std::string& path, ValueMap& values, std::string& why) {
  OpenResult last = OpenResult::Unwritable;
  for (const char* query : {"mode=ro", "immutable=1"}) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fileUri(path, query).c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db, 1);
      ValueMap rows;
      last = checkBeforeUse(db, why);
      if (last == OpenResult::Ok) {
        if (loadWithRecords(db, path + kSetsSuffix, rows)) {
          sqlite3_close(db);
          values = std::move(rows);
          return OpenResult::Ok;
        }
        why = sqlite3_errmsg(db);
        last = classify(sqlite3_extended_errcode(db));
      }
    } else {
      why = db ? sqlite3_errmsg(db) : "out of memory";
      last = classify(rc);
    }
    sqlite3_close(db);
    if (last == OpenResult::Damaged) break;
  }
  return last;
}

// The store of a profile that can be read but not written: its values, kept in memory.
class ReadOnlyStore : public MapStore {
 public:
  explicit ReadOnlyStore(ValueMap values) { values_ = std::move(values); }
};

bool isFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::uint64_t newSettingsRevision() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

std::unique_ptr<SettingsStore> makeMemorySettingsStore() { return std::make_unique<MapStore>(); }

std::string moveAsideDamaged(const std::string& path, int* error) {
  for (int n = 1; n < 100000; ++n) {
    std::string target = path + ".damaged-" + std::to_string(n);
    if (fileExists(target)) continue;
    if (!renameNoReplace(path, target)) {
      int err = errno;  // before the check below overwrites it
      if (err == EEXIST || fileExists(target)) continue;  // taken meanwhile
      if (error) *error = err;
      return {};
    }
    // The log, the record file and the log's index belong to the damaged copy: a stale log or record
    // must never be replayed into the fresh database.
    for (const char* suffix : {"-wal", "-journal", kSetsSuffix}) {
      std::string side = path + suffix;
      if (fileExists(side)) renameNoReplace(side, target + suffix);
    }
    ::unlink((path + "-shm").c_str());  // an index only, rebuilt from the log
    syncDirectoryOf(path);
    return target;
  }
  if (error) *error = EEXIST;
  return {};
}

std::unique_ptr<SettingsStore> openSqliteSettingsStore(const std::string& path, Log* log,
                                                       ProfileDurability durability) {
  if (isFolder(path)) {
    warn(log, "settings: the profile %s is a folder, not a file; this run keeps its settings in memory only. "
              "Move the folder away, or choose another profile file.",
         path.c_str());
    return makeMemorySettingsStore();
  }
  std::unique_ptr<SettingsStore> store;
  std::string why;
  OpenResult r = tryOpen(path, log, durability, store, why);
  if (r == OpenResult::Ok) return store;
  if (r == OpenResult::Unwritable && fileExists(path)) {
    ValueMap values;
    std::string readWhy;
    r = readOnly(path, values, readWhy);
    if (r == OpenResult::Ok) {
      warn(log, "settings: the profile %s can be read but not written (%s); the game starts from its values, "
                "but changes made in this run will not be kept. Check the permissions of the file and of its "
                "folder, and the free disk space.",
           path.c_str(), why.c_str());
      return std::make_unique<ReadOnlyStore>(std::move(values));
    }
    why = readWhy;
  }
  if (r == OpenResult::Busy) {
    warn(log, "settings: the profile %s is in use by another program (%s); this run keeps its settings in "
              "memory only. Close the other program and start again to keep them.",
         path.c_str(), why.c_str());
    return makeMemorySettingsStore();
  }
  if (r == OpenResult::Damaged && fileExists(path)) {
    int err = 0;
    std::string aside = moveAsideDamaged(path, &err);
    if (aside.empty()) {
      warn(log, "settings: the profile %s is damaged (%s) and could not be moved aside (%s); this run keeps "
                "its settings in memory only. Move or repair the file by hand.",
           path.c_str(), why.c_str(), std::strerror(err));
      return makeMemorySettingsStore();
    }
    warn(log, "settings: the profile %s is damaged (%s); it was moved aside to %s and the game starts with "
              "fresh settings. Copy it back over %s to retry, or delete it once it is not needed.",
         path.c_str(), why.c_str(), aside.c_str(), path.c_str());
    std::string again;
    if (tryOpen(path, log, durability, store, again) == OpenResult::Ok) return store;
    why = again;
  }
  warn(log, "settings: cannot open the profile %s (%s); this run keeps its settings in memory only. Check "
            "that its folder exists and is writable.",
       path.c_str(), why.c_str());
  return makeMemorySettingsStore();
}

namespace {
bool makeDirs(const std::string& dir) {
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    partial = dir.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string defaultProfilePath() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string dir = base + "/lumo";
  if (!makeDirs(dir)) return {};
  return dir + "/profile.db";
}

}  // namespace eng
