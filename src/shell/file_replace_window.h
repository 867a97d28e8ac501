// "File replace": may an existing file be replaced? Answers "y" or "n".
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace shell {

class frmReplace : public QDialog {
    Q_OBJECT
public:
    frmReplace(const QString& line1, const QString& line2, const QString& line3, QWidget* owner);
    // "y" only when " &Delete" was pressed.
    const QString& Answer() const { return answer_; }

private:
    QString answer_ = "n";
    QLabel* lblLine1;
    QLabel* lblLine2;
    QLabel* lblLine3;
    QPushButton* cmdDelete;
    QPushButton* cmdNo;
};

}  // namespace shell
