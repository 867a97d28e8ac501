// Small window services the dialogs share.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace shell {

class Dialogs;
class TabHost;

// The folder chooser with a title and a folder selected when it opens; the chosen
// folder, or "" when cancelled. Callers add the trailing "/" themselves.
QString BrowseForFolder(QWidget* owner, const QString& preselect, const QString& title);

// The window shows no close command and ignores the window manager's close and the
// Escape key, so it can be left only through its own buttons.
void RemoveCloseCommand(QWidget& window);

// Shows a click: the button is disabled, repainted and enabled again.
void FlashButton(QWidget& button);

// A command button with its caption, object name and tool tip; a click flashes it
// and then runs `action`, when one is given.
QPushButton* MakeButton(QWidget* owner, const QString& caption, const QString& name, const QString& tip,
                        std::function<void()> action = {});

// A text field with its object name and tool tip; read-only when asked.
QLineEdit* MakeField(QWidget* owner, const QString& name, const QString& tip = {}, bool readOnly = false);

// A path field: MakeField whose "~" at the start stands for the home folder.
QLineEdit* MakePathField(QWidget* owner, const QString& name, const QString& tip = {});
// Makes a field take "~" at the start of its path as the home folder: "~/" is
// replaced as it is typed, a lone "~" when the field is left or Return pressed.
void TakeHomeShorthand(QLineEdit& field);
// A path with a leading "~" (alone or before "/") made the home folder's path;
// "~name" and a "~" further on stay as they are.
QString ExpandHome(const QString& path);

// Widens the field (never narrows it) so that its whole text shows.
void WidenToText(QLineEdit& field);

// A folder path with one trailing "/".
QString WithSlash(const QString& folder);

// The error text for a drive of the drive lists that cannot be read, its root
// ending in one "/": "Drive /media/x/  is not ready".
QString DriveNotReadyText(const QString& drive);

// A "Get CRC32 value" button: the box shows the file's CRC32 text, computed under
// the progress window; a Cancel there leaves the box as it was (false).
bool FillCrc32Box(QLineEdit& box, const QString& path, Dialogs& dialogs);
// The button's click: FillCrc32Box as a run of its own, so that nothing else starts
// while it sums; nothing while another run holds the window.
void GetCrc32Value(TabHost& host, QLineEdit& box, const QString& path);

}  // namespace shell
