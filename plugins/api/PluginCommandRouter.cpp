/*
 * Keeps a window's commands in insertion order and finds them by linear search, by id or by name.
 * Add keeps ids and names unique, so the first match is the only one. Execute and IdOf build on
 * Find, while OfKey and Refresh walk all the rows.
 */
#include "plugins/api/PluginCommandRouter.h"

namespace vorn {

std::string_view SPluginCommand::Text() const {
  const std::string_view text = caption;
  return text.substr(0, text.find('\t'));
}

// "Pause\tP" has its tab at 5, so this gives "P" and Text gives "Pause".
std::string_view SPluginCommand::KeyText() const {
  const std::string_view text = caption;
  const size_t tab = text.find('\t');
  return tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
}

// Requiring a positive id leaves 0 free as IdOf's answer for an unknown name, which Execute then
// turns down.
bool CPluginCommandRouter::Add(SPluginCommand row) {
  if (row.id <= 0 || row.name.empty() || !row.run || Find(row.id) || Find(row.name)) return false;
  m_rows.push_back(std::move(row));
  return true;
}

const SPluginCommand* CPluginCommandRouter::Find(int id) const {
  for (const SPluginCommand& row : m_rows)
    if (row.id == id) return &row;
  return nullptr;
}

const SPluginCommand* CPluginCommandRouter::Find(std::string_view name) const {
  for (const SPluginCommand& row : m_rows)
    if (row.name == name) return &row;
  return nullptr;
}

int CPluginCommandRouter::IdOf(std::string_view name) const {
  const SPluginCommand* row = Find(name);
  return row ? row->id : 0;
}

bool CPluginCommandRouter::Execute(int id) const {
  const SPluginCommand* row = Find(id);
  if (!row) return false;
  row->run();
  return true;
}

bool CPluginCommandRouter::Execute(std::string_view name) const {
  const SPluginCommand* row = Find(name);
  if (!row) return false;
  row->run();
  return true;
}

// An empty key returns early; otherwise it would match every row that has no key.
std::vector<const SPluginCommand*> CPluginCommandRouter::OfKey(std::string_view key) const {
  std::vector<const SPluginCommand*> rows;
  if (key.empty()) return rows;
  for (const SPluginCommand& row : m_rows)
    if (row.keys == key) rows.push_back(&row);
  return rows;
}

void CPluginCommandRouter::Refresh(const std::function<void(int id, SPluginCommandState state)>& apply) const {
  for (const SPluginCommand& row : m_rows)
    if (row.state) apply(row.id, row.state());
}

}  // namespace vorn
