// The "Vantrel v2.0" main window.
#include "vantrel_main_window.h"

#include "about_window.h"
#include "desktop_notice.h"
#include "file_routing.h"
#include "guide_window.h"
#include "placement.h"
#include "startup.h"
#include "warning_colour.h"
#include "window_utils.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QHBoxLayout>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace shell {
namespace {

struct TabText {
    const char* Caption;
    const char* Name;
    const char* PrintTip;
};
const TabText kTabs[frmVantrel::TabCount] = {
    {"Split", "tabSplit", "Print split operation detail"},
    {"Merge", "tabMerge", "Print merge operation detail"},
    {"Compare", "tabCompare", "Print compare results"},
    {"Search", "tabSearch", "Print search results"},
    {"Logs", "tabLogs", "Print history file(s) index"},
    {"Unzip", "tabUnzip", "Print unzip detail"},
    {"Zip", "tabZip", "Print zip detail"},
    {"Update", "tabUpdate", "Print update zip detail"},
    {"Encrypt", "tabEncrypt", "Print Encrypt/Decrypt detail"},
};

}  // namespace

frmVantrel::frmVantrel()
    : shell_(std::make_unique<platform::DesktopShell>()), dialogs_(std::make_unique<WindowDialogs>(context_, this)) {
    setObjectName("frmVantrel");
    setWindowTitle("Vantrel v2.0");
    const double unit = TwipsPerPixel(*this);
    resize(static_cast<int>(StartupSequence::kDesignWidthTwips / unit),
           static_cast<int>(StartupSequence::kDesignHeightTwips / unit));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    // All nine tabs in sight rather than behind scroll arrows.
    SSTab1->tabBar()->setUsesScrollButtons(false);
    for (int i = 0; i < TabCount; ++i) {
        pages_[i] = new TabPage(SSTab1);
        pages_[i]->setObjectName(kTabs[i].Name);
        SSTab1->addTab(pages_[i], kTabs[i].Caption);
    }
    Lab11 = new StatusLine(this);
    Lab11->setObjectName("Lab11");
    ShowAsWarning(*Lab11);
    cmdBrowseZipOptions = MakeButton(this, "&Options", "cmdBrowseZipOptions", "Vantrel options");
    cmdReset = MakeButton(this, "&Reset", "cmdReset", "Reset(Clear fields and refresh files)");
    cmdPrint = MakeButton(this, "&Print", "cmdPrint", kTabs[Split].PrintTip);
    cmdHelp = MakeButton(this, "&Help", "cmdHelp", "Vantrel Help?");
    cmdExit = MakeButton(this, "E&xit", "cmdExit", "Exit Vantrel");

    mnuHelp = new QMenu(this);
    mnuHelp->setObjectName("mnuHelp");
    auto viewShipped = [this](const char* name) {
        return [this, name] { shell_->ViewText(ShippedFile(name)); };
    };
    mnuHelp->addAction("Help Contents", this, &frmVantrel::ShowHelpContents);
    mnuHelp->addSeparator();
    mnuHelp->addAction("About Vantrel", this, [this] {
        frmAbout about(this);
        about.exec();
    });
    mnuHelp->addSeparator();
    mnuHelp->addAction("Readme file", this, viewShipped("Readme.txt"));
    mnuHelp->addSeparator();
    mnuHelp->addAction("Uninstall log", this, viewShipped("St5unst.log"));
    mnuHelp->addSeparator();
    mnuHelp->addAction("Dependency log", this, viewShipped("Vantrel.dep"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(Lab11, 1);
    for (QPushButton* b : {cmdBrowseZipOptions, cmdReset, cmdPrint, cmdHelp, cmdExit}) bar->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1, 1);
    layout->addLayout(bar);

    connect(SSTab1, &QTabWidget::currentChanged, this, &frmVantrel::TabSwitched);
    connect(cmdReset, &QPushButton::clicked, this, [this] {
        FocusMainField();
        pages_[SSTab1->currentIndex()]->Reset();
    });
    connect(cmdHelp, &QPushButton::clicked, this, &frmVantrel::ShowHelpMenu);
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        // A report may sum its file first.
        const auto run = BeginRun(RunCancel::AbortRequested, "A print request");
        if (!run) return;
        FocusMainField();
        SetStatus("Print request starting.");
        QString pdf;
        if (pages_[SSTab1->currentIndex()]->PrintReport(pdf))
            SetStatus("Print request completed." + (pdf.isEmpty() ? QString() : " " + pdf));
    });
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        FocusMainField();
        close();
    });
    // The desktop's usual keys, from any window of the program that is not modal (the
    // progress window of a run included): quitting goes through close() as Exit
    // does, so a running job is stopped the same way.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this, this, &QWidget::close, Qt::ApplicationShortcut);
    new QShortcut(QKeySequence(Qt::Key_F1), this, this, &frmVantrel::ShowHelpContents, Qt::ApplicationShortcut);

    // The archive control sits on the window unseen, as a control on a form does.
    corvZip1_ = new CorvZip(this);
    corvZip1_->setObjectName("CorvZip1");
    corvZip1_->hide();
    corvZip1_->ReadProperties({});
    connect(cmdBrowseZipOptions, &QPushButton::clicked, this, [this] {
        if (openOptions_) openOptions_();
        FocusMainField();
    });

    // The seams may be swapped later; the menu reaches them through the window.
    fileMenu_ = new FileCommands([this]() -> platform::Shell& { return *shell_; },
                                 [this]() -> Dialogs& { return *dialogs_; },
                                 [this](const QString& text) { SetStatus(text); },
                                 [this](const QString& path) { OpenOnItsTab(*this, path); },
                                 [this](const QString& path) { return CleanSlackRun(*this, path); }, this);
    setAcceptDrops(true);

    StartupHooks hooks;
    hooks.ShowStatus = [this](const QString& text) { SetStatus(text); };
    hooks.FillSearchDriveList = [this] {
        for (TabPage* page : pages_) page->DrivesKnown();
    };
    hooks.FillLogsTab = [this] {
        for (TabPage* page : pages_) page->HistoryKnown();
    };
    notice_ = new DesktopNotice(*this, [this] { return Lab11->text(); });
    startup_ = new StartupSequence(*this, context_, std::move(hooks));
    startup_->Load();
}

frmVantrel::~frmVantrel() {
    // The tab pages go first, while the values a run's guard hands back are still here.
    QTabWidget* tabs = std::exchange(SSTab1, nullptr);
    tabs->blockSignals(true);
    delete tabs;
}

void frmVantrel::SetPage(Tab tab, TabPage* page) {
    // Swapping pages is no tab switch.
    const QSignalBlocker quiet(SSTab1);
    const int current = SSTab1->currentIndex();
    QWidget* old = SSTab1->widget(tab);
    SSTab1->removeTab(tab);
    SSTab1->insertTab(tab, page, kTabs[tab].Caption);
    page->setObjectName(kTabs[tab].Name);
    pages_[tab] = page;
    delete old;
    SSTab1->setCurrentIndex(current);
}

void frmVantrel::ShowTab(Tab tab) { SSTab1->setCurrentIndex(tab); }

void frmVantrel::SetStatus(const QString& text) { Lab11->Show(text); }

void frmVantrel::ShowHelpContents() {
    const QString guide = ShippedFile("Vantrel.html");
    if (!shell_->AssociatedProgram(guide).isEmpty() && shell_->OpenFile(guide)) return;
    // No web browser: the guide shows in a window of our own.
    if (!guide_) guide_ = new frmGuide(this);
    guide_->Show(guide);
}

QString frmVantrel::ShippedFile(const QString& name) const { return shell::ShippedFile(context_.StartupFolder, name); }

void frmVantrel::TabSwitched(int index) {
    if (index < 0 || index >= TabCount) return;
    SetStatus("");
    cmdPrint->setToolTip(kTabs[index].PrintTip);
    if (index == Split) context_.ActiveFileSide = FileSide::Split;
    if (index == Merge) context_.ActiveFileSide = FileSide::Merge;
    // Only the Split and Merge tabs keep Start buttons that may be enabled.
    if (index != Split) pages_[Split]->DisableStart();
    if (index != Merge) pages_[Merge]->DisableStart();
    pages_[index]->Activated();
}

std::unique_ptr<RunGuard> frmVantrel::BeginRun(RunCancel cancel, const QString& what) {
    if (runGoingOn_) return nullptr;
    runGoingOn_ = true;
    runCancel_ = cancel;
    runWhat_ = what;
    context_.RunStop = std::stop_source();
    context_.AbortRequested = false;
    focusBeforeRun_ = focusWidget();
    EnableRunControls(false);
    notice_->RunBegan();
    return std::make_unique<RunGuard>([this] { EndRun(); });
}

void frmVantrel::EndRun() {
    runGoingOn_ = false;
    EnableRunControls(true);
    if (focusBeforeRun_) focusBeforeRun_->setFocus();
    // The close comes from the event loop, after the run's caller has finished; a
    // window of the run's (QuickSplit) closes first.
    if (exitAfterRun_)
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (QDialog* open : findChildren<QDialog*>())
                    if (open->isVisible()) open->reject();
                close();
            },
            Qt::QueuedConnection);
    notice_->RunEnded();
}

void frmVantrel::EnableRunControls(bool enable) {
    // The tabs hold every Start; Options, Reset and Print act on the tab of the run.
    for (QWidget* w : {static_cast<QWidget*>(SSTab1), static_cast<QWidget*>(cmdBrowseZipOptions),
                       static_cast<QWidget*>(cmdReset), static_cast<QWidget*>(cmdPrint)})
        if (w) w->setEnabled(enable);
}

void frmVantrel::FocusMainField() {
    if (QWidget* field = pages_[SSTab1->currentIndex()]->MainField()) field->setFocus();
}

void frmVantrel::ShowHelpMenu() {
    FocusMainField();
    mnuHelp->popup(cmdHelp->mapToGlobal(QPoint(0, cmdHelp->height())));
}

// A file dragged onto the window goes to its tab; none is taken while a run holds
// the tabs.
void frmVantrel::dragEnterEvent(QDragEnterEvent* event) {
    if (!runGoingOn_ && !LocalFiles(event->mimeData()->urls()).isEmpty()) event->acceptProposedAction();
}

void frmVantrel::dropEvent(QDropEvent* event) {
    if (!runGoingOn_ && OpenFirstOf(*this, LocalFiles(event->mimeData()->urls()))) event->acceptProposedAction();
}

void frmVantrel::closeEvent(QCloseEvent* event) {
    if (runGoingOn_) {
        event->ignore();
        if (exitAfterRun_ || stopAsked_) return;
        stopAsked_ = true;
        dialogs_->AskStopRun(runWhat_ + " is running. Stop it and quit?", [this](const QString& answer) {
            stopAsked_ = false;
            if (answer != "y") return;
            // The run may have ended while the question was open.
            if (!runGoingOn_) {
                close();
                return;
            }
            // Stopped the way its Cancel stops it, so nothing is left half-written; the
            // window closes when the run has unwound.
            exitAfterRun_ = true;
            context_.RunStop.request_stop();
            if (runCancel_ == RunCancel::AbortRequested) context_.AbortRequested = true;
            if (runCancel_ == RunCancel::ArchiveControl) corvZip1_->CancelOperation();
        });
        return;
    }
    if (!unloaded_) {
        unloaded_ = true;
        ShutdownHooks hooks;
        hooks.StorePanelFolders = [this] {
            for (TabPage* page : pages_) page->SaveAtExit();
        };
        startup_->Unload(hooks);
    }
    event->accept();
}

}  // namespace shell
