// What the main window asks of each of its nine tab pages; a tab's class fills in
// the members it needs.
#pragma once

#include "app_context.h"

#include <QStringList>
#include <QWidget>

namespace shell {

class TabPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The tab became the selected one (after the status line was cleared).
    virtual void Activated() {}
    // The field Reset, Help and Exit put the focus in.
    virtual QWidget* MainField() { return nullptr; }
    // "&Reset" on this tab, after the focus went to the main field.
    virtual void Reset() {}
    // Another tab was selected: Start buttons of this tab are disabled.
    virtual void DisableStart() {}
    // The drive table is built (the deferred start-up step).
    virtual void DrivesKnown() {}
    // The history index is loaded (the deferred start-up step).
    virtual void HistoryKnown() {}
    // The program ends: the tab stores what it keeps at exit.
    virtual void SaveAtExit() {}
    // The folder of the tab's file panel (Split and Merge), ending in "/".
    virtual QString PanelFolder() const { return {}; }
    // A file was selected on the Split tab, or a piece on the Merge tab.
    virtual void FileChosenElsewhere(FileSide /*side*/, const QString& /*path*/) {}
    // A file handed over by another tab: the tab shows itself with the file selected
    // (SelectFileForSplit, SelectForEncryption, select for unzip or update). False
    // when the file does not exist; the caller reports that in its own way.
    virtual bool TakeFile(const QString& /*path*/) { return false; }
    // Files handed over all at once (the search results to the Zip tab's list).
    virtual void TakeFiles(const QStringList& /*paths*/) {}
    // "&Print" on this tab: its report; false when nothing was printed (the tab said
    // why). `pdf` names the file when the job went to a PDF rather than a printer.
    virtual bool PrintReport(QString& /*pdf*/) { return false; }
    // The archive control's result for the run this tab started (Zip, Unzip, Update).
    virtual void ShowArchiveResult(const QString& /*text*/) {}
};

}  // namespace shell
