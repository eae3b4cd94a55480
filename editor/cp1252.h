// Module texts (title, author) are Windows-1252 bytes; the widgets show Unicode.
#pragma once

#include <QString>

#include <string>

namespace zk {

QString fromCp1252(const std::string& bytes);
// Characters outside Windows-1252 become "?".
std::string toCp1252(const QString& text);

} // namespace zk
