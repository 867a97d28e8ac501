/*
 * Keeps fixed-length lists of recent texts, looked up by a field's prefix, and offers them in
 * pop-up menus. At start-up the stored slots are read first, then current settings are put on top
 * through the same function that writes the slots back. A click on a list's button fills its menu
 * afresh, and a pick goes to the field and, where the prefix has one, to its setting.
 */
#include "recent_list.h"

namespace shell {

// Ten empty strings from the start make every slot index valid; AddTheEntry keeps the count by
// removing one entry for the one it prepends.
RecentList::RecentList(QString prefix, platform::SettingsStore* store)
    : prefix_(std::move(prefix)), store_(store), entries_(kSlots) {}

void AddTheEntry(const QString& text, RecentList& list) {
    if (text.isEmpty()) return;
    // Slot 10 is the one to drop unless an earlier slot matches, so it needs no comparison itself.
    // A match at index 3 is taken out there and the entries at 0 to 2 move down to 1 to 3; the
    // spelling just given replaces the old one.
    int k = RecentList::kSlots - 1;
    for (int i = 0; i < RecentList::kSlots - 1; ++i) {
        if (list.entries_[i].compare(text, Qt::CaseInsensitive) == 0) {
            k = i;
            break;
        }
    }
    list.entries_.removeAt(k);
    list.entries_.prepend(text);
    if (!list.store_) return;
    for (int i = 0; i < RecentList::kSlots; ++i)
        list.store_->Write(platform::RecentSlotKey(list.prefix_, i + 1), list.entries_[i]);
    list.store_->Sync();
}

void LoadTheEntry(RecentList& list) {
    if (!list.store_) return;
    for (int i = 0; i < RecentList::kSlots; ++i)
        list.entries_[i] = list.store_->Read(platform::RecentSlotKey(list.prefix_, i + 1));
}

RecentLists::RecentLists(platform::SettingsStore* store) {
    for (const char* prefix : {"File", "FileM", "FileK", "FileU", "FileZ", "FileA", "FileB", "FileC", "FileD", "FileE",
                               "FileF", "FileG", "FileH"})
        lists_.emplace_back(prefix, store);
    lists_.emplace_back("FileP", nullptr);
}

RecentList& RecentLists::operator[](const QString& prefix) {
    for (RecentList& list : lists_)
        if (list.Prefix() == prefix) return list;
    return lists_.back();   // unreachable for the prefixes above
}

void RecentLists::LoadAtStartup(platform::SettingsStore& store) {
    // Loading must come first: AddTheEntry writes all ten slots, so adding to a list not yet
    // loaded would overwrite its stored entries with blanks.
    for (RecentList& list : lists_) LoadTheEntry(list);
    // The fields these lists belong to start with these settings.
    for (const char* prefix : {"FileA", "FileB", "FileC", "FileD", "FileE", "FileF", "FileG", "FileH"})
        AddTheEntry(store.ReadText(*SettingOfList(prefix), {}), (*this)[prefix]);
    // FileH got its own setting a moment ago, so a pattern other than *.* ends up in slot 2 there.
    for (const char* prefix : {"FileU", "FileZ", "FileH"}) AddTheEntry("*.*", (*this)[prefix]);
}

const platform::SettingKey* SettingOfList(const QString& prefix) {
    using namespace platform;
    static const std::pair<const char*, const SettingKey*> settings[] = {
        {"FileK", &kPieceSize}, {"FileU", &kUnzipPattern}, {"FileZ", &kZipPattern}, {"FileA", &kZipFolder},
        {"FileB", &kZipName}, {"FileC", &kEncryptFile}, {"FileD", &kUnzipArchive}, {"FileE", &kUnzipFolder},
        {"FileF", &kUpdateArchive}, {"FileG", &kUpdateEntry}, {"FileH", &kUpdatePattern}};
    for (const auto& [list, setting] : settings)
        if (prefix == list) return setting;
    return nullptr;
}

void PickRecentEntry(const QString& prefix, const QString& text, platform::SettingsStore& store,
                     const std::function<void(const QString&)>& fill) {
    if (text.isEmpty()) return;
    fill(text);
    if (const platform::SettingKey* setting = SettingOfList(prefix)) store.WriteText(*setting, text);
}

void FillRecentMenu(QMenu& menu, const RecentList& list, const std::function<void(const QString&)>& pick) {
    menu.clear();
    for (const QString& entry : list.Entries()) {
        if (entry.isEmpty()) continue;
        // Menus treat "&" as a shortcut mark; paths may hold one.
        QAction* action = menu.addAction(QString(entry).replace("&", "&&"));
        // The captures are copies, because the menu outlives this loop and the list may change
        // before the pick. The entry is handed on as stored, without the doubled & of the label.
        QObject::connect(action, &QAction::triggered, &menu, [pick, entry] { pick(entry); });
    }
}

void AttachRecentMenu(QPushButton& button, QMenu& menu, RecentLists& lists, platform::SettingsStore& store,
                      const QString& prefix, QLineEdit& field) {
    // What is captured by reference must outlive the connection, which ends with the button or the
    // menu.
    QObject::connect(&button, &QPushButton::clicked, &menu, [&button, &menu, &lists, &store, prefix, &field] {
        FillRecentMenu(menu, lists[prefix], [&store, prefix, &field](const QString& text) {
            PickRecentEntry(prefix, text, store, [&field](const QString& value) { field.setText(value); });
        });
        menu.popup(button.mapToGlobal(QPoint(0, button.height())));
    });
}

}  // namespace shell
