// The Encrypt tab: one file encrypted or decrypted in place with a password, with a
// peek at its first bytes and its CRC-32 before and after.
#pragma once

#include "tab_host.h"
#include "tab_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace encrypt {

class EncryptTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit EncryptTab(shell::TabHost& window);

    // The peek and the CRC32 label for a file: its sum as the end of the encryption's
    // run (`inRun`), else as a run of its own.
    void ShowPeek(const QString& path, bool inRun = false);

    void Activated() override { txtEncryptFile->setFocus(); }
    QWidget* MainField() override { return txtPassword; }
    void Reset() override;
    // SelectForEncryption: this tab shows the file, refreshed.
    bool TakeFile(const QString& path) override;
    // The file name only: the password is never printed.
    bool PrintReport(QString& pdf) override;

private:
    void Browse();
    void Refresh();
    void EncryptOrDecrypt();
    void ClearPeek();
    // The repeated password shows only while Start would encrypt the chosen file.
    void ShowRepeatField();

    shell::TabHost& window_;
    shell::AppContext& context_;

    QLineEdit* txtEncryptFile;
    QPushButton* cmdPatternEncrypt;
    QPushButton* cmdBrowseEncrypt;
    QPlainTextEdit* txtPeek;
    QLineEdit* txtPassword;
    QLabel* lblPassword2;
    QLineEdit* txtPassword2;
    QPushButton* cmdFindPasswords;
    QLabel* Lab26;
    QLabel* Lab24;
    QLabel* Lab88;
    QPushButton* cmdEncryptSplit;
    QPushButton* cmdViewEncrypt;
    QPushButton* cmdEncrypt;
    QMenu* mnuRecent;
};

}  // namespace encrypt
