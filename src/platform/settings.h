// The per-user settings store: text values in sections "Settings" and "History" of
// $XDG_CONFIG_HOME/VTRLCFG/VTRLCFG.ini.
#pragma once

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
    // Writes pending changes to disk.
    void Sync();

    static QString DefaultPath();

private:
    QString path_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace platform
