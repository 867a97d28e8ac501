// Ten most recent entries of an input field, slot 1 the most recent, kept in the
// settings store under a prefix and the slot numbers 1 to 10.
#pragma once

#include "settings.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace shell {

class RecentList {
public:
    static constexpr int kSlots = 10;

    // Without a store the list lives in memory only (the previous passwords).
    RecentList(QString prefix, platform::SettingsStore* store);

    const QString& Prefix() const { return prefix_; }
    // Slots 1 to 10 as indexes 0 to 9.
    const QStringList& Entries() const { return entries_; }

private:
    friend void AddTheEntry(const QString&, RecentList&);
    friend void LoadTheEntry(RecentList&);

    QString prefix_;
    platform::SettingsStore* store_;
    QStringList entries_;
};

// Puts the text on top: a text already in slots 1 to 9 (in any letter case) moves up
// without a duplicate, otherwise slot 10 drops out. All ten slots are written.
void AddTheEntry(const QString& text, RecentList& list);
// Reads the ten slots; missing keys read as "".
void LoadTheEntry(RecentList& list);

// Every recent-entry list of the program by its prefix. "FileP" (passwords) is held
// in memory only.
class RecentLists {
public:
    explicit RecentLists(platform::SettingsStore* store);
    RecentList& operator[](const QString& prefix);
    // Reads every stored list, then puts the current value of each field with a
    // list on top of it, and "*.*" on top of the three pattern lists.
    void LoadAtStartup(platform::SettingsStore& store);

private:
    std::vector<RecentList> lists_;
};

// The setting a pick from the list writes (the piece size for "FileK"), or none.
const platform::SettingKey* SettingOfList(const QString& prefix);
// A pick from a list's menu: the text fills the field and, where the list has one,
// its setting; the list keeps its order. An empty entry does nothing.
void PickRecentEntry(const QString& prefix, const QString& text, platform::SettingsStore& store,
                     const std::function<void(const QString&)>& fill);

// Fills a menu with the list's non-empty entries, slot 1 first; a pick hands the text on.
void FillRecentMenu(QMenu& menu, const RecentList& list, const std::function<void(const QString&)>& pick);
// A button that pops up a list's menu under itself; a pick fills the field and the
// list's setting.
void AttachRecentMenu(QPushButton& button, QMenu& menu, RecentLists& lists, platform::SettingsStore& store,
                      const QString& prefix, QLineEdit& field);

}  // namespace shell
