#pragma once
// The bytes, modification times and inodes of files, to show that an
// operation left them alone (a file written anew with the same bytes gets a
// new inode):
//
//   CFolderSnapshot before;  before.AddFolder(oldProject);  before.AddFile(outsideMaster);
//   ... the operation ...
//   EXPECT_EQ(before.Changes(), "");
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {

class CFolderSnapshot {
 public:
  // Every file below the folder, at any depth.
  void AddFolder(const std::string& folder) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file()) AddFile(it->path().string());
    m_folders.push_back(folder);
  }
  void AddFile(const std::string& path) { m_files[path] = Take(path); }
  size_t Count() const { return m_files.size(); }

  // One line per file that changed, went or (in a folder taken whole) came;
  // empty when all is as it was.
  std::string Changes() const {
    std::string out;
    for (const auto& [path, was] : m_files) {
      const SFile now = Take(path);
      if (!now.exists)
        out += "gone: " + path + "\n";
      else if (now.bytes != was.bytes)
        out += "changed: " + path + "\n";
      else if (now.mtimeNs != was.mtimeNs)
        out += "touched: " + path + "\n";
      else if (now.inode != was.inode)
        out += "replaced: " + path + "\n";
    }
    for (const std::string& folder : m_folders) {
      std::error_code ec;
      for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && !m_files.count(it->path().string())) out += "new: " + it->path().string() + "\n";
    }
    return out;
  }

 private:
  struct SFile {
    bool exists = false;
    std::string bytes;
    long long mtimeNs = 0;
    ino_t inode = 0;
  };
  static SFile Take(const std::string& path) {
    SFile f;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return f;
    f.exists = true;
    f.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    f.inode = st.st_ino;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    f.bytes = s.str();
    return f;
  }
  std::map<std::string, SFile> m_files;
  std::vector<std::string> m_folders;
};

}  // namespace vorn
