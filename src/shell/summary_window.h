// The summary window, captioned as its caller asks: a list of what is about to happen, to continue or cancel.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

namespace shell {

class frmOverlay : public QDialog {
    Q_OBJECT
public:
    frmOverlay(const QString& caption, const QStringList& lines, QWidget* owner);
    // The callers may give the two buttons their own tool tips.
    void SetToolTips(const QString& continueTip, const QString& cancelTip);
    // "y" only when "&Continue" was pressed.
    const QString& Answer() const { return answer_; }

private:
    QString answer_ = "n";
    QListWidget* lstSummary;
    QPushButton* cmdContinue;
    QPushButton* cmdCancel;
};

}  // namespace shell
