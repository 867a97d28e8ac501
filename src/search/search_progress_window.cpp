// The search progress window, which shows no caption.
#include "search_progress_window.h"

#include "piece_progress_window.h"
#include "placement.h"
#include "window_utils.h"

#include <QVBoxLayout>

namespace search {

// CustomizeWindowHint without a title hint is what leaves the caption off. The widgets are
// children of this window and go with it; the window itself is held by the search tab, which
// destroys it when the search ends.
frmLoad::frmLoad(shell::AppContext& context, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint), context_(context) {
    setObjectName("frmLoad");
    picAnimation = shell::MakeAnimation(*this, context.StartupFolder);
    auto label = [this](const QString& text, const char* name, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        if (bold) {
            QFont font = l->font();
            font.setBold(true);
            l->setFont(font);
        }
        return l;
    };
    lblDrive = label("Drive: ", "lblDrive", false);
    lblScan = label("Number of files scanned: ", "lblScan", false);
    lblTextSearch = label("-------Text search-------", "lblTextSearch", true);
    lblFilesRead = label("Files read:", "lblFilesRead", true);
    lblFilesFound = label("Files found:", "lblFilesFound", true);
    // These three stay hidden until ShowTextSearch is first called, so a search without text shows
    // the drive and the scan count alone.
    for (QLabel* l : {lblTextSearch, lblFilesRead, lblFilesFound}) l->hide();
    cmdCancel = shell::MakeButton(this, " &Cancel", "cmdCancel", "Cancel search opertion",
                                  [this] {
                                      // Only the request is made here. The search sees it at a
                                      // later poll, and the window stays up until the search has
                                      // ended.
                                      context_.AbortRequested = true;
                                      context_.RunStop.request_stop();
                                  });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picAnimation);
    for (QLabel* l : {lblDrive, lblScan, lblTextSearch, lblFilesRead, lblFilesFound}) layout->addWidget(l);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    shell::CentreWhenShown(*this, owner);
}

void frmLoad::ShowScan(const QString& drive, qint64 scanned) {
    lblDrive->setText("Drive: " + drive);
    lblScan->setText("Number of files scanned: " + QString::number(scanned));
}

void frmLoad::ShowTextSearch(qint64 read, qint64 found) {
    // Showing a visible label again changes nothing, so each report may do this.
    for (QLabel* l : {lblTextSearch, lblFilesRead, lblFilesFound}) l->show();
    lblFilesRead->setText("Files read: " + QString::number(read));
    lblFilesFound->setText("Files found: " + QString::number(found));
}

}  // namespace search
