// A stored setting's section, key, type and default, and how each type is held as
// text in the store.
#pragma once

#include <QDir>
#include <QString>

#include <cstdint>
#include <type_traits>

namespace platform {

// Where a folder-valued default starts: the text as it stands, below the
// start-up folder, or below the user's home folder.
enum class Anchor { None, Startup, Home };

// The default of a folder or file setting: known only at run time.
struct Path {
    Anchor From = Anchor::None;
    const char* Rest = "";
};

inline QString ResolvePath(const Path& p, const QString& startupFolder) {
    switch (p.From) {
    case Anchor::Startup: return startupFolder + p.Rest;
    case Anchor::Home: return QDir::homePath() + p.Rest;
    case Anchor::None: break;
    }
    return QString::fromUtf8(p.Rest);
}

// The stored text of each type and back. A value that does not parse reads as what
// the program always made of it: false, 0.
template <typename T>
struct SettingCodec;

template <>
struct SettingCodec<bool> {
    using Value = bool;
    using DefaultType = bool;
    static QString Text(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
    static bool Parse(const QString& text) { return text == QLatin1String("1"); }
};

template <typename T>
    requires std::is_same_v<T, int> || std::is_same_v<T, int64_t>
struct SettingCodec<T> {
    using Value = T;
    using DefaultType = T;
    static QString Text(T v) { return QString::number(v); }
    static T Parse(const QString& text) {
        if constexpr (std::is_same_v<T, int>) return text.toInt();
        else return text.toLongLong();
    }
};

template <>
struct SettingCodec<QString> {
    using Value = QString;
    using DefaultType = const char*;
    static QString Text(const QString& v) { return v; }
    static QString Text(const char* v) { return QString::fromUtf8(v); }
    static QString Parse(const QString& text) { return text; }
};

// Read and written as text; only its default needs the start-up folder.
template <>
struct SettingCodec<Path> {
    using Value = QString;
    using DefaultType = Path;
    static QString Text(const QString& v) { return v; }
    static QString Parse(const QString& text) { return text; }
};

// Where a value lives, whatever its type.
struct SettingKey {
    const char* Section;
    const char* Key;
};

template <typename T>
struct Setting : SettingKey {
    using DefaultType = typename SettingCodec<T>::DefaultType;

    constexpr Setting(const char* section, const char* key, DefaultType def)
        : SettingKey{section, key}, Default(def), FirstStart(def) {}
    // A setting the first start stores with another value than a read of a missing
    // key gives.
    constexpr Setting(const char* section, const char* key, DefaultType def, DefaultType firstStart)
        : SettingKey{section, key}, Default(def), FirstStart(firstStart) {}

    DefaultType Default;      // what a read of a missing key gives
    DefaultType FirstStart;   // what the first start stores
};

// The default of a setting as the store holds it.
template <typename T>
QString DefaultText(const Setting<T>& s, const QString& startupFolder = {}) {
    if constexpr (std::is_same_v<T, Path>) return ResolvePath(s.Default, startupFolder);
    else return SettingCodec<T>::Text(s.Default);
}

template <typename T>
QString FirstStartText(const Setting<T>& s, const QString& startupFolder) {
    if constexpr (std::is_same_v<T, Path>) return ResolvePath(s.FirstStart, startupFolder);
    else return SettingCodec<T>::Text(s.FirstStart);
}

// A key made at run time: numbered slots of a list. Missing slots read as "".
struct SlotKey {
    const char* Section;
    QString Key;
};

}  // namespace platform
