/*
 * Helpers for building and adjusting windows: buttons and line edits with their behaviour
 * attached, a window that can't be dismissed from outside, home folder shorthand in paths, and
 * CRC32 sums shown in a box. What a helper attaches is tied to the widget it serves, by parent or
 * by connection context, so callers have nothing to release. The CRC32 path runs from the click
 * through the host's run guard to the sum, and only then to the box.
 */
#include "window_utils.h"

#include "dialogs.h"
#include "tab_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace shell {
namespace {

class CloseBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Closing from the program's own code stays possible: only spontaneous
        // closes (the window manager) and Escape are held back.
        if (event->type() == QEvent::Close && event->spontaneous()) {
            // A close event starts out accepted, so returning true alone would still let the
            // window close.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QString BrowseForFolder(QWidget* owner, const QString& preselect, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title, preselect, QFileDialog::ShowDirsOnly);
}

void RemoveCloseCommand(QWidget& window) {
    Qt::WindowFlags flags = window.windowFlags();
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    // Changing the flags hides a window already on screen, so call this before showing it.
    window.setWindowFlags(flags);
    window.installEventFilter(new CloseBlocker(&window));
}

void FlashButton(QWidget& button) {
    button.setEnabled(false);
    // Paints the disabled look at once; a queued update would only run after the button is enabled
    // again.
    button.repaint();
    button.setEnabled(true);
}

QPushButton* MakeButton(QWidget* owner, const QString& caption, const QString& name, const QString& tip,
                        std::function<void()> action) {
    auto* button = new QPushButton(caption, owner);
    button->setObjectName(name);
    button->setToolTip(tip);
    // Without an action nothing is connected, so neither the flash nor a handler runs until the
    // caller connects one.
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [button, action = std::move(action)] {
            FlashButton(*button);
            action();
        });
    return button;
}

QLineEdit* MakeField(QWidget* owner, const QString& name, const QString& tip, bool readOnly) {
    auto* box = new QLineEdit(owner);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->setReadOnly(readOnly);
    return box;
}

QLineEdit* MakePathField(QWidget* owner, const QString& name, const QString& tip) {
    QLineEdit* field = MakeField(owner, name, tip);
    TakeHomeShorthand(*field);
    return field;
}

void TakeHomeShorthand(QLineEdit& field) {
    auto expand = [&field] {
        const QString text = field.text(), expanded = ExpandHome(text);
        if (expanded == text) return;
        // Keeps the cursor at the same place in the path: with home "/home/x", "~/a" grows from 3
        // to 9 characters, so cursor 2 becomes 8. It is set last because setText moves the cursor
        // to the end.
        const int cursor = field.cursorPosition() + static_cast<int>(expanded.size() - text.size());
        field.setText(expanded);
        field.setCursorPosition(cursor);
    };
    // textEdited fires for the user's edits and not for setText, so the replacement doesn't call
    // itself. A lone "~" waits, as "~name" may still follow.
    QObject::connect(&field, &QLineEdit::textEdited, &field, [expand](const QString& text) {
        if (text.startsWith("~/")) expand();
    });
    QObject::connect(&field, &QLineEdit::editingFinished, &field, expand);
}

QString ExpandHome(const QString& path) {
    if (path != "~" && !path.startsWith("~/")) return path;
    const QString home = QDir::homePath();
    if (path == "~") return home;
    // Avoids a doubled slash: with home "/", "~/a" gives "/a".
    return (home.endsWith('/') ? home.chopped(1) : home) + path.mid(1);
}

void WidenToText(QLineEdit& field) {
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    option.state |= QStyle::State_Sunken;
    // As a line edit sizes itself: the text, its 2-pixel margins each side, the text
    // and contents margins, and the cursor; the style adds the frame.
    const QMargins text = field.textMargins(), contents = field.contentsMargins();
    // A text 100 pixels wide without extra margins needs 100 + 4 + 1 = 105.
    const int inner = field.fontMetrics().horizontalAdvance(field.text()) + 2 * 2 + text.left() + text.right() +
                      contents.left() + contents.right() + 1;
    const QSize needed =
        field.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, field.sizeHint().height()), &field);
    field.setMinimumWidth(std::max(field.minimumWidth(), needed.width()));
}

// An empty folder becomes "/", the root.
QString WithSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + "/"; }

QString DriveNotReadyText(const QString& drive) { return "Drive " + WithSlash(drive) + "  is not ready"; }

bool FillCrc32Box(QLineEdit& box, const QString& path, Dialogs& dialogs) {
    const std::optional<QString> text = Crc32TextWithCancel(dialogs, path);
    if (text) box.setText(*text);
    return text.has_value();
}

void GetCrc32Value(TabHost& host, QLineEdit& box, const QString& path) {
    // The guard needs a name: a temporary would end the run before the sum starts.
    const auto run = host.BeginRun(RunCancel::AbortRequested, "A CRC32 sum");
    if (run) FillCrc32Box(box, path, host.Windows());
}

}  // namespace shell
