#pragma once
// The streams scripts open with fopen and fopen_s. One table per outermost
// run, shared with the runs nested in it (it lives in the thread's run
// context, QuentaScript.h), closes what is still open when that run ends.
//
// A script holds a stream as a voidptr whose value is the table's id, never
// the stream's address: ids are never reused, so a closed, forged or foreign
// handle is found missing ("invalid file handle") instead of reaching the C
// library.
//
// Opening takes a non-blocking advisory lock (flock): shared for reading,
// exclusive for modes that write. A file locked against the mode opens as
// null. Writers open without truncating, lock, then truncate, so an open
// the lock refuses leaves the file as it was. Modes without "b" move bytes
// unchanged: there is no text translation.
//
// Threads: a table belongs to its run's thread; only the id counter is
// shared, and atomic.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace vorn::quenta {

class CqStreamTable {
 public:
  CqStreamTable() = default;
  ~CqStreamTable() { CloseAll(); }
  CqStreamTable(const CqStreamTable&) = delete;
  CqStreamTable& operator=(const CqStreamTable&) = delete;

  // Opens the file by the fopen mode ("r", "w", "a", each with "+" and "b"
  // or "t" in any order) and returns its handle; null when the mode is
  // unknown, the file cannot be opened or it is locked against the mode.
  void* Open(const std::string& path, const std::string& mode);
  // The stream of a handle of this table; null for any other value.
  FILE* Find(const void* handle) const;
  // Closes the stream and forgets the handle; false when the close failed.
  bool Close(const void* handle);
  void CloseAll();
  size_t Count() const { return m_streams.size(); }

 private:
  std::unordered_map<uintptr_t, FILE*> m_streams;
};

}  // namespace vorn::quenta
