// The contents grid of the Unzip and Update tabs with its three totals: listed
// through the archive control, sorted by name.
#pragma once

#include "corvzip.h"
#include "dialogs.h"
#include "flex_grid.h"

#include <QLabel>
#include <QWidget>

namespace archive {

class ArchiveContents : public QWidget {
    Q_OBJECT
public:
    // `grid` names the grid ("MSFlexGrid3"); the totals are named after it.
    ArchiveContents(const QString& grid, const QString& tip, QWidget* parent);

    // Lists the archive's members; "Zip file not found" when it is missing.
    bool List(CorvZip& control, const QString& archive, shell::Dialogs& dialogs);
    // Empty grid and zero totals (the tab's Reset).
    void Reset();
    shell::FlexGrid& Grid() { return *grid_; }
    QString CompressedTotal() const { return zipSize_->text(); }
    QString UncompressedTotal() const { return unzipSize_->text(); }

private:
    // Empties the grid, keeping its header, and leaves its repainting off.
    void Clear();

    shell::FlexGrid* grid_;
    QLabel* files_;
    QLabel* zipSize_;
    QLabel* unzipSize_;
};

}  // namespace archive
