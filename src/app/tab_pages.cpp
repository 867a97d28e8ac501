#include "tab_pages.h"

#include "compare_tab.h"
#include "merge_tab.h"
#include "split_tab.h"

namespace app {

void AddTabPages(shell::frmVantrel& window) {
    window.SetPage(shell::frmVantrel::Split, new split::SplitTab(window));
    window.SetPage(shell::frmVantrel::Merge, new merge::MergeTab(window));
    window.SetPage(shell::frmVantrel::Compare, new merge::CompareTab(window));
}

}  // namespace app
