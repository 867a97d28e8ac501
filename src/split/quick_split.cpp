#include "quick_split.h"

#include "formats.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace split {
namespace {

QString ThreeDigits(int n) { return QString("%1").arg(n, 3, 10, QChar('0')); }

// The copy steps of the table: big ones first, then ever smaller ones for the rest.
int64_t Chunk(int64_t remaining) {
    for (int64_t step : {12000, 6000, 3000, 1500, 500, 100, 25, 5})
        if (remaining >= step) return step;
    return 1;
}

// A file name for a shell: single quotes, an embedded one closed and escaped.
QString ShellQuoted(const QString& text) { return "'" + QString(text).replace("'", "'\\''") + "'"; }

bool WriteAll(const QString& path, const QByteArray& text, QFile::Permissions extra = {}) {
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(text) != text.size()) return false;
    return !extra || file.setPermissions(file.permissions() | extra);
}

}  // namespace

QString QuickBaseName(const QString& name) {
    const qsizetype dot = name.indexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QString QuickPieceName(const QString& base, int piece) { return base + "." + ThreeDigits(piece); }

int64_t QuickPieceCount(int64_t length, int64_t pieceSize) {
    if (pieceSize <= 0) return 0;
    int64_t n = length / pieceSize;
    if (n * pieceSize != length) ++n;
    return n;
}

QStringList QuickBatchLines(const QString& name, int64_t length, int count) {
    const QString base = QuickBaseName(name);
    QStringList lines{"@echo off",
                      ":",
                      ": This batch (.bat) file was created by Vantrel",
                      ": It joins the pieces back into the original file with copy /b.",
                      ":",
                      ": Output file name: " + name + "   Size: " + platform::GroupedNumber(length) + " bytes",
                      ": Split file names: " + base + ".001-" + ThreeDigits(count),
                      ":",
                      ": Be sure the split files are in the same directory",
                      ": as this batch (.bat) file.",
                      ":",
                      ": Double-click this batch (.bat) file to start the merge.",
                      ":"};
    for (int piece = 1; piece <= count; ++piece) {
        const QString pieceName = QuickPieceName(base, piece);
        lines << (piece == 1 ? "copy /b \"" + pieceName + "\" \"" + name + "\""
                             : "copy /b \"" + name + "\"+\"" + pieceName + "\"");
    }
    lines << "echo File " + name + " successfully merged.";
    return lines;
}

QString QuickShellScript(const QString& name, int64_t length, int count) {
    const QString base = QuickBaseName(name);
    QString script = "#!/bin/sh\n"
                     "# This shell script was created by Vantrel: it joins the pieces back into\n"
                     "# " + name + " (" + QString::number(length) + " bytes) with cat.\n"
                     "cd \"$(dirname \"$0\")\" || exit 1\n"
                     "cat";
    for (int piece = 1; piece <= count; ++piece) script += " " + ShellQuoted(QuickPieceName(base, piece));
    script += " > " + ShellQuoted(name) + " && echo " + ShellQuoted("File " + name + " successfully merged.") + "\n";
    return script;
}

int QuickSplitFile(const QString& path, const QString& folder, int64_t pieceSize, int& count,
                   const std::function<void(int)>& progress) {
    count = 0;
    if (pieceSize < 1) return 4;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) return 4;
    const QString name = QFileInfo(path).fileName(), base = QuickBaseName(name);
    const int64_t length = source.size();
    int64_t offset = 0;
    QByteArray buffer;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    do {
        ++count;
        const QString piecePath = folder + QuickPieceName(base, count);
        QFile::remove(piecePath);
        QFile piece(piecePath);
        if (!piece.open(QIODevice::WriteOnly)) return 4;
        for (int64_t left = std::min(pieceSize, length - offset); left > 0;) {
            const int64_t step = Chunk(left);
            buffer = source.read(step);
            if (buffer.size() != step || piece.write(buffer) != step) return 4;
            left -= step;
            offset += step;
            // The progress bar and the window's events, a few times a second.
            if (progress && sinceProgress.elapsed() >= 15) {
                progress(static_cast<int>(offset * 100 / length));
                sinceProgress.restart();
            }
        }
        if (!piece.flush()) return 4;
    } while (offset < length);
    if (progress) progress(100);
    const QByteArray batch = QuickBatchLines(name, length, count).join("\r\n").toUtf8() + "\r\n";
    if (!WriteAll(folder + base + ".bat", batch)) return 4;
    if (!WriteAll(folder + base + ".sh", QuickShellScript(name, length, count).toUtf8(),
                  QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
        return 4;
    return 0;
}

}  // namespace split
