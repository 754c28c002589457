#pragma once
// The windows' text conversions between the program's UTF-8 strings and Qt's.
#include <QString>
#include <string>

namespace vorn {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace vorn
