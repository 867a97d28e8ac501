// The archive progress window, which shows no caption: three lines the caller
// fills, Cancel asks the archive control to stop.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace shell {

class frmAVI2 : public QWidget {
    Q_OBJECT
public:
    frmAVI2(const QString& startupFolder, std::function<void()> cancel, QWidget* owner);
    // The first line is three lines tall.
    void SetLines(const QString& first, const QString& second, const QString& third);

private:
    std::function<void()> cancel_;
    QLabel* lblLine1;
    QLabel* lblLine2;
    QLabel* lblLine3;
    QLabel* picAnimation;
    QPushButton* cmdCancel;
};

}  // namespace shell
