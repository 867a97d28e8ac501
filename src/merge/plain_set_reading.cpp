#include "plain_set_reading.h"

#include "piece_progress_window.h"

namespace merge {

int CheckPlainSetShown(shell::Dialogs& dialogs, const QString& title, const stamina::PlainSet& set,
                       const std::vector<stamina::SideFile>& sides, stamina::PlainCheck& check) {
    std::unique_ptr<shell::frmAVI> progress;
    auto showPiece = [&](size_t piece) {
        shell::ShowPieceProgressFor(progress, dialogs, "  " + QString::fromStdString(set.Pieces[piece]), "  CRC32", "");
    };
    showPiece(0);
    progress->setWindowTitle(title);
    size_t piece = 0;
    int64_t pieceEnd = set.Sizes.empty() ? 0 : set.Sizes[0];
    return stamina::CheckPlainSet(
        [&](int64_t done, int64_t total) {
            // The bytes read tell which piece is being read.
            bool moved = false;
            while (done > pieceEnd && piece + 1 < set.Sizes.size()) {
                pieceEnd += set.Sizes[++piece];
                moved = true;
            }
            if (moved) showPiece(piece);
            return progress->Progress(done, total) != 0 ? 1 : 0;
        },
        set, sides, check);
}

}  // namespace merge
