/*
 * Keeps settings as text in an INI file through QSettings, addressing each value as "section/key".
 * The typed reads and writes of the header all end in ReadSetting and WriteSetting here. Writes
 * first change QSettings' memory, and Sync pushes them to disk.
 */
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString SettingsStore::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/VTRLCFG/VTRLCFG.ini";
}

SettingsStore::SettingsStore() : SettingsStore(DefaultPath()) {}

SettingsStore::SettingsStore(const QString& path)
    : path_(path), settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key, const QString& defaultValue) const {
    // After a failed access or a malformed file the stored values are ignored and the caller's
    // default is used.
    if (settings_->status() != QSettings::NoError) return defaultValue;
    QVariant value = settings_->value(section + "/" + key);
    // Values of another type than text (a list, say) count as missing.
    return value.isValid() && value.canConvert<QString>() && value.typeId() != QMetaType::QStringList
               ? value.toString()
               : defaultValue;
}

void SettingsStore::WriteSetting(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(section + "/" + key, value);
}

void SettingsStore::Sync() { settings_->sync(); }

}  // namespace platform
