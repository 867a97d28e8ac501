// The stamina layer takes paths and texts as std::string; this is the one way the Qt
// side hands them over.
#pragma once

#include <QString>

#include <string>

namespace platform {

inline std::string Std(const QString& text) { return text.toStdString(); }

}  // namespace platform
