// The per-user settings store: text values in sections "Settings" and "History" of
// $XDG_CONFIG_HOME/VTRLCFG/VTRLCFG.ini. Callers go through the typed table of
// setting_keys.h; the untyped pair below is what it is built on.
#pragma once

#include "setting_keys.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace platform {

class SettingsStore {
public:
    // The store at the user's configuration folder, or at `path`.
    SettingsStore();
    explicit SettingsStore(const QString& path);

    const QString& Path() const { return path_; }

    // Never fail visibly: a store that cannot be read gives the default, and a
    // write that cannot be stored is dropped.
    QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue) const;
    void WriteSetting(const QString& section, const QString& key, const QString& value);

    // Typed access to the settings of setting_keys.h, stored as the codec's text.
    template <typename T>
    typename SettingCodec<T>::Value Read(const Setting<T>& s) const {
        static_assert(!std::is_same_v<T, platform::Path>, "a path setting's default needs the start-up folder");
        return SettingCodec<T>::Parse(ReadSetting(s.Section, s.Key, DefaultText(s)));
    }
    QString Read(const Setting<platform::Path>& s, const QString& startupFolder) const {
        return ReadSetting(s.Section, s.Key, DefaultText(s, startupFolder));
    }
    template <typename T>
    void Write(const Setting<T>& s, const typename SettingCodec<T>::Value& value) {
        WriteSetting(s.Section, s.Key, SettingCodec<T>::Text(value));
    }
    // The stored text as it stands (an input field's text, say), `fallback` when missing.
    QString ReadText(const SettingKey& s, const QString& fallback) const { return ReadSetting(s.Section, s.Key, fallback); }
    template <typename T>
    QString ReadText(const Setting<T>& s) const {
        static_assert(!std::is_same_v<T, platform::Path>, "a path setting's default needs the start-up folder");
        return ReadText(s, DefaultText(s));
    }
    void WriteText(const SettingKey& s, const QString& text) { WriteSetting(s.Section, s.Key, text); }
    QString Read(const SlotKey& slot) const { return ReadSetting(slot.Section, slot.Key, {}); }
    void Write(const SlotKey& slot, const QString& text) { WriteSetting(slot.Section, slot.Key, text); }

    // Writes pending changes to disk.
    void Sync();

    static QString DefaultPath();

private:
    QString path_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace platform
