#include "quick_split.h"

#include "formats.h"
#include "split_plan.h"
#include "stamina.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <tuple>

namespace split {
namespace {

QString ThreeDigits(int n) { return QString::fromStdString(stamina::PieceExtension(n)).mid(1); }

// The copy steps of the table: big ones first, then ever smaller ones for the rest.
int64_t Chunk(int64_t remaining) {
    for (int64_t step : {12000, 6000, 3000, 1500, 500, 100, 25, 5})
        if (remaining >= step) return step;
    return 1;
}

// An empty file still gets its one empty piece.
int64_t PiecesToWrite(int64_t length, int64_t pieceSize) { return std::max<int64_t>(QuickPieceCount(length, pieceSize), 1); }

// A file name for a shell: single quotes, an embedded one closed and escaped.
QString ShellQuoted(const QString& text) { return "'" + QString(text).replace("'", "'\\''") + "'"; }

// Each file takes its name only once complete: nothing half-written carries the name,
// and a link found there is replaced instead of followed.
bool WriteNew(const QString& path, uint32_t mode, const std::function<bool(const stamina::AppendBytes&)>& fill) {
    return stamina::WriteNewFile(QFile::encodeName(path).toStdString(), mode, fill) == 0;
}

bool WriteAll(const QString& path, const QByteArray& text, uint32_t mode = 0666) {
    return WriteNew(path, mode, [&](const stamina::AppendBytes& append) {
        return append(text.constData(), static_cast<size_t>(text.size()));
    });
}

// The file at `path` is a regular file whose text starts with `start`.
bool StartsWith(const QString& path, const QByteArray& start) {
    QFile file(path);
    return !QFileInfo(path).isSymLink() && file.open(QIODevice::ReadOnly) && file.read(start.size()) == start;
}

// How the batch file and the script QuickSplit writes for `name` begin.
QByteArray BatchStart(const QString& name) {
    return (QuickBatchLines(name, 0, 1).mid(0, 5).join("\r\n") + "\r\n: Output file name: " + name + "   Size: ").toUtf8();
}
QByteArray ScriptStart(const QString& name) {
    const QString script = QuickShellScript(name, 0, 1), named = "# " + name + " (";
    return script.left(script.indexOf(named) + named.size()).toUtf8();
}

// `folder` + base + suffix when nothing is there or QuickSplit wrote it for this file
// (`start`), else the first such name with "_2", "_3", ... after the base.
QString OwnOrFreeName(const QString& folder, const QString& base, const QString& suffix, const QString& source,
                      const QByteArray& start) {
    for (int n = 1;; ++n) {
        const QString path = folder + base + (n == 1 ? QString() : "_" + QString::number(n)) + suffix;
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) return path;
        if (!SameFile(path, source) && StartsWith(path, start)) return path;
    }
}

// Reads the whole text of an earlier batch file or script; empty when there is none.
QString TextOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

QString QuickBaseName(const QString& name) {
    const qsizetype dot = name.indexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QString QuickPieceName(const QString& base, int piece) { return PiecePath({}, base, piece); }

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
                      ": Split file names: " + PiecePath({}, base, 1) + "-" + ThreeDigits(count),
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

QuickOutputs PlanQuickOutputs(const QString& path, const QString& folder, int64_t pieceSize) {
    QuickOutputs outputs;
    const int64_t count = PiecesToWrite(QFileInfo(path).size(), pieceSize);
    const QString name = QFileInfo(path).fileName(), base = QuickBaseName(name);
    outputs.Batch = OwnOrFreeName(folder, base, ".bat", path, BatchStart(name));
    outputs.Script = OwnOrFreeName(folder, base, ".sh", path, ScriptStart(name));
    for (const auto& [kind, chosen, usual] : {std::tuple{"batch file", outputs.Batch, base + ".bat"},
                                              std::tuple{"shell script", outputs.Script, base + ".sh"}})
        if (QFileInfo(chosen).fileName() != usual)
            outputs.Notes << usual + " is kept: the " + kind + " is named " + QFileInfo(chosen).fileName();
    // The earlier batch file and script name the pieces they join.
    const QString batch = TextOf(outputs.Batch), script = TextOf(outputs.Script);
    for (int piece = 1; piece <= count; ++piece) {
        const QString pieceName = QuickPieceName(base, piece), piecePath = folder + pieceName;
        outputs.Pieces << piecePath;
        const QFileInfo info(piecePath);
        if (!info.exists() && !info.isSymLink()) continue;
        if (SameFile(piecePath, path)) outputs.SourceAmongPieces = true;
        else if (info.isSymLink() || !(batch.contains("\"" + pieceName + "\"") || script.contains(ShellQuoted(pieceName))))
            outputs.Foreign << piecePath;
    }
    return outputs;
}

int QuickSplitFile(const QString& path, const QuickOutputs& outputs, int64_t pieceSize, int& count,
                   const std::function<void(int)>& progress) {
    count = 0;
    if (pieceSize < 1 || outputs.SourceAmongPieces) return 4;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) return 4;
    const QString name = QFileInfo(path).fileName();
    const int64_t length = source.size();
    if (PiecesToWrite(length, pieceSize) != outputs.Pieces.size()) return 4;
    int64_t offset = 0;
    QByteArray buffer;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    do {
        auto copyPiece = [&](const stamina::AppendBytes& append) {
            for (int64_t left = std::min(pieceSize, length - offset); left > 0;) {
                const int64_t step = Chunk(left);
                buffer = source.read(step);
                if (buffer.size() != step || !append(buffer.constData(), static_cast<size_t>(step))) return false;
                left -= step;
                offset += step;
                // The progress bar and the window's events, a few times a second.
                if (progress && sinceProgress.elapsed() >= 15) {
                    progress(static_cast<int>(offset * 100 / length));
                    sinceProgress.restart();
                }
            }
            return true;
        };
        if (!WriteNew(outputs.Pieces[count], 0666, copyPiece)) return 4;
        ++count;
    } while (offset < length);
    if (progress) progress(100);
    const QByteArray batch = QuickBatchLines(name, length, count).join("\r\n").toUtf8() + "\r\n";
    if (!WriteAll(outputs.Batch, batch)) return 4;
    // The script runs by itself: executable for everyone the umask allows.
    if (!WriteAll(outputs.Script, QuickShellScript(name, length, count).toUtf8(), 0777)) return 4;
    return 0;
}

}  // namespace split
