#include "tab_pages.h"

#include "archive_events.h"
#include "compare_tab.h"
#include "drive_windows.h"
#include "encrypt_tab.h"
#include "zip_options_window.h"
#include "logs_tab.h"
#include "merge_tab.h"
#include "search_tab.h"
#include "split_tab.h"
#include "unzip_tab.h"
#include "update_tab.h"
#include "zip_tab.h"

namespace app {

void AddTabPages(shell::frmVantrel& window) {
    window.SetPage(shell::frmVantrel::Split, new split::SplitTab(window));
    window.SetPage(shell::frmVantrel::Merge, new merge::MergeTab(window));
    window.SetPage(shell::frmVantrel::Compare, new merge::CompareTab(window));
    window.SetPage(shell::frmVantrel::Search, new search::SearchTab(window));
    window.SetPage(shell::frmVantrel::Logs, new search::LogsTab(window));
    window.SetPage(shell::frmVantrel::Unzip, new archive::UnzipTab(window));
    window.SetPage(shell::frmVantrel::Zip, new archive::ZipTab(window));
    window.SetPage(shell::frmVantrel::Update, new archive::UpdateTab(window));
    window.SetPage(shell::frmVantrel::Encrypt, new encrypt::EncryptTab(window));

    // The main window's handling of its archive control, and its options window.
    const std::pair<QChar, shell::frmVantrel::Tab> panels[] = {
        {'z', shell::frmVantrel::Zip}, {'u', shell::frmVantrel::Unzip}, {'x', shell::frmVantrel::Update}};
    new archive::ArchiveEvents(
        window.CorvZip1(), window.Context(),
        [&window, panels](QChar kind, const QString& text) {
            for (const auto& [letter, tab] : panels)
                if (letter == kind) window.Page(tab)->ShowArchiveResult(text);
        },
        [&window] { window.Shell().Beep(); }, &window);
    window.SetDriveInfoWindow([&window](const QString& root) {
        search::frmDrive drive(root, window.Windows(), &window);
        drive.exec();
    });
    window.SetOptionsWindow([&window] {
        archive::frmZipOptions options(*window.Context().Settings, &window);
        options.exec();
    });
}

}  // namespace app
