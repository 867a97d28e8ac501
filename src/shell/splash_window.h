// The start-up splash, which shows no caption: the program's name in the
// palette's window colours while the deferred step runs.
#pragma once

#include <QLabel>
#include <QWidget>

namespace shell {

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* owner);

private:
    QLabel* lblTitle;
};

}  // namespace shell
