#pragma once
// Small path and file helpers shared by the resource readers and writers.
#include <string>

namespace vorn {

// Resource files name their folders with '\' in older files: use '/'.
std::string ResToSlashes(const std::string& path);
// folder + '/' + name (name alone when folder is empty).
std::string ResJoin(const std::string& folder, const std::string& name);
// A name made safe as one file-name component: separators, control and
// reserved characters become '_', and "." / ".." cannot stand alone, so a
// name read from a file never steers a path out of its folder.
std::string ResSafeFileName(const std::string& name);
// Writes bytes to a temporary file in the same folder and renames it over
// path; the old file stays whole when anything fails. Creates the folder.
bool ResWriteFileAtomic(const std::string& path, const std::string& bytes);
// The whole file, false when it cannot be read.
bool ResReadFile(const std::string& path, std::string& out);

}  // namespace vorn
