// "Equal pieces": asks into how many pieces of one size the selected file is cut.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace split {

class frmEqualPieces : public QDialog {
    Q_OBJECT
public:
    frmEqualPieces(const QString& fileName, QWidget* owner);
    // The count as typed; the Split tab judges it.
    QString CountText() const { return txtCount->text(); }

private:
    QLineEdit* txtCount;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

}  // namespace split
