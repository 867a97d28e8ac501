// Qt texts in tests: failures print them as text, and Q() makes one from a path.
#pragma once

#include <QString>

#include <ostream>
#include <string>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
