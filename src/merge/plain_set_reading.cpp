/*
 * Checks a plain set against its checksum files while the progress window names the piece being
 * read. Read runs on a worker, follows the byte count through the piece sizes and hands line
 * changes to the window's thread.
 */
#include "plain_set_reading.h"

#include "off_thread.h"
#include "piece_progress_window.h"

namespace merge {

PlainSetReading::PlainSetReading(shell::Dialogs& dialogs, const QString& title)
    : progress_(dialogs.PieceProgress({}, "  CRC32", {})) {
    progress_->setWindowTitle(title);
}

stamina::Failure PlainSetReading::Read(const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                                       stamina::PlainCheck& check) {
    shell::frmAVI* progress = progress_.get();
    // The text is built here and copied into the call, so the window's thread does not touch the
    // set.
    const auto showPiece = [&set, progress](size_t piece) {
        shell::OnWindowThread([progress, from = "  " + QString::fromStdString(set.Pieces[piece])] {
            progress->SetLines(from, "  CRC32", "");
            progress->show();
        });
    };
    showPiece(0);
    size_t piece = 0;
    int64_t pieceEnd = set.Sizes.empty() ? 0 : set.Sizes[0];
    return stamina::CheckPlainSet(
        [&](int64_t done, int64_t total) {
            // The bytes read tell which piece is being read.
            bool moved = false;
            // With sizes 100 and 50, a count of 100 still shows the first piece and 101 the
            // second.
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
