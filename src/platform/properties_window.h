// "<file name> Properties": the properties of a file: name, folder, type, size,
// dates, owner and permissions.
#pragma once

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace platform {

class frmProperties : public QDialog {
    Q_OBJECT
public:
    frmProperties(const QString& path, QWidget* owner);

private:
    QLabel* AddRow(const QString& caption, const QString& name, const QString& value);

    QFormLayout* form_;
    QPushButton* cmdOK;
};

}  // namespace platform
