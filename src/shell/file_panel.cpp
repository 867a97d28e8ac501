#include "file_panel.h"

#include "stamina.h"

#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace shell {
namespace {

// The depth of a folder entry. The indent is drawn rather than typed into the text,
// so that type-ahead finds a folder by its name.
constexpr int kDepthRole = Qt::UserRole + 1;

class IndentedFolders : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->rect.setLeft(option->rect.left() + Indent(*option, index));
    }

private:
    static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
        return index.data(kDepthRole).toInt() * option.fontMetrics.horizontalAdvance("  ");
    }
};

// A list that hands on what the keyboard chose: an entry newly highlighted (arrow
// and page keys, type-ahead) or Return on the highlighted one. A key that leaves the
// highlight where it was chooses nothing, so a held key does the work once per entry.
class KeyedList : public QListWidget {
public:
    KeyedList(std::function<void(int)> chosen, QWidget* parent) : QListWidget(parent), chosen_(std::move(chosen)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int before = currentRow();
        QListWidget::keyPressEvent(event);
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (currentRow() == -1 || (!enter && currentRow() == before)) return;
        if (enter) event->accept();
        chosen_(currentRow());
    }

private:
    std::function<void(int)> chosen_;
};

}  // namespace

FilePanel::FilePanel(const QString& number, const QString& pattern, QWidget* parent)
    : QWidget(parent), pattern_(pattern) {
    drive_ = new QComboBox(this);
    drive_->setObjectName("Drive" + number);
    dir_ = new QListWidget(this);
    dir_->setObjectName("Dir" + number);
    dir_->setItemDelegate(new IndentedFolders(dir_));
    dir_->setToolTip("Right click for quick directory change");
    file_ = new KeyedList([this](int row) { SelectIndex(row); }, this);
    file_->setObjectName("File" + number);
    file_->setToolTip("Right click for file commands");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(drive_);
    layout->addWidget(dir_, 1);
    layout->addWidget(file_, 1);

    connect(drive_, &QComboBox::activated, this, &FilePanel::DriveChosen);
    connect(dir_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { SetFolder(item->data(Qt::UserRole).toString()); });
    dir_->installEventFilter(this);
    dir_->viewport()->installEventFilter(this);
    file_->viewport()->installEventFilter(this);
}

bool FilePanel::eventFilter(QObject* watched, QEvent* event) {
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (release || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = mouse->button();
        if (watched == dir_->viewport() && button == Qt::RightButton) {
            // A right click on the folder list only opens the recent folders: it highlights
            // no folder, which the menu taking the focus would otherwise open.
            if (release) emit FolderMenuRequested(mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == file_->viewport() && release && (button == Qt::LeftButton || button == Qt::RightButton)) {
            // Letting go on an entry selects it as a click does: a press that slid to another
            // entry took the highlight there, and the menu acts on the entry right-clicked.
            // Below the last entry the menu acts on the selected file.
            if (QListWidgetItem* item = file_->itemAt(mouse->position().toPoint())) SelectIndex(file_->row(item));
            if (button == Qt::RightButton) emit FileMenuRequested(mouse->globalPosition().toPoint());
        }
    }
    // Leaving the folder list opens the folder highlighted there.
    if (watched == dir_ && event->type() == QEvent::FocusOut && dir_->currentItem()) {
        const QString highlighted = dir_->currentItem()->data(Qt::UserRole).toString();
        if (highlighted != folder_) SetFolder(highlighted);
    }
    return QWidget::eventFilter(watched, event);
}

void FilePanel::SetDrives(const std::vector<DriveEntry>& drives) {
    // The table's other entries are there for kind look-ups only.
    drives_.clear();
    for (const DriveEntry& d : drives)
        if (d.Listed) drives_.push_back(d);
    const QSignalBlocker quiet(drive_);
    drive_->clear();
    for (const DriveEntry& d : drives_) drive_->addItem(d.Root);
    drive_->setCurrentText(DriveOf(folder_));
}

QString FilePanel::DriveOf(const QString& folder) const {
    QString best = "/";
    for (const DriveEntry& d : drives_)
        if (folder.startsWith(d.Root) && d.Root.size() > best.size()) best = d.Root;
    return best;
}

void FilePanel::DriveChosen(int index) {
    const QString root = drive_->itemText(index);
    if (!SetFolder(root)) {
        emit DriveNotReady(root);
        const QSignalBlocker quiet(drive_);
        drive_->setCurrentText(DriveOf(folder_));
    }
}

bool FilePanel::SetFolder(const QString& folder) {
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable()) return false;
    folder_ = QDir::cleanPath(dir.absolutePath());
    if (!folder_.endsWith('/')) folder_ += '/';
    {
        const QSignalBlocker quiet(drive_);
        drive_->setCurrentText(DriveOf(folder_));
    }
    ListFolders();
    Reload();
    emit FolderChanged(folder_);
    return true;
}

void FilePanel::SetSavedFolder(const QString& saved) {
    if (!SetFolder(saved) && !SetFolder(QDir::homePath())) SetFolder("/");
}

void FilePanel::StoreFolder(platform::SettingsStore& settings, const platform::SettingKey& key) const {
    if (!folder_.isEmpty()) settings.WriteText(key, folder_);
}

void FilePanel::ListFolders() {
    dir_->clear();
    // The way down from the root, then the folders inside the current one.
    QStringList parts = folder_.split('/', Qt::SkipEmptyParts);
    QString path = "/";
    auto add = [this](const QString& text, const QString& target, int depth) {
        auto* item = new QListWidgetItem(text, dir_);
        item->setData(Qt::UserRole, target);
        item->setData(kDepthRole, depth);
        return item;
    };
    QListWidgetItem* current = add("/", "/", 0);
    for (int i = 0; i < parts.size(); ++i) {
        path += parts[i] + "/";
        current = add(parts[i], path, i + 1);
    }
    const QStringList children =
        QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& child : children) add(child, folder_ + child + "/", static_cast<int>(parts.size()) + 1);
    dir_->setCurrentItem(current);
}

void FilePanel::Reload() {
    const QSignalBlocker quiet(file_);
    file_->clear();
    QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    const QStringList standIns = standIns_ ? standIns_(names) : QStringList();
    for (const QString& name : names)
        if (stamina::WildcardMatch(pattern_.toStdString(), name.toStdString()) || standIns.contains(name))
            file_->addItem(name);
}

QStringList FilePanel::Files() const {
    QStringList names;
    for (int i = 0; i < file_->count(); ++i) names << file_->item(i)->text();
    return names;
}

int FilePanel::CurrentIndex() const { return file_->currentRow(); }

void FilePanel::SelectIndex(int index) {
    if (index < 0 || index >= file_->count()) return;
    file_->setCurrentRow(index);
    emit FileSelected(file_->item(index)->text());
}

bool FilePanel::SelectName(const QString& name, const std::function<void()>& emptied) {
    const int before = CurrentIndex();
    Reload();
    for (int i = 0; i < file_->count(); ++i) {
        if (file_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            SelectIndex(i);
            return true;
        }
    }
    const int last = file_->count() - 1;
    if (before == -1) return false;
    if (before <= last) SelectIndex(before);
    else if (last == -1) emptied();
    else if (before == last + 1) SelectIndex(last);
    else SelectIndex(0);
    return false;
}

}  // namespace shell
