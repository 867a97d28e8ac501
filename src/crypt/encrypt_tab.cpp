/*
 * Builds the tab that encrypts or decrypts one file in place, and runs that operation. The path
 * field leads: a change of its text decides anew whether the password must be repeated, by asking
 * whether the file is marked as encrypted. Browsing, refreshing and taking a file from another tab
 * clear the old peek, test that the file exists and then show its bytes and CRC-32. The operation
 * itself holds one run from its first check to the closing sum, and works on copies of the path
 * and password.
 */
#include "encrypt_tab.h"

#include "history.h"
#include "report_printer.h"
#include "crc_text.h"
#include "crypt_file.h"
#include "peek.h"
#include "stamina.h"
#include "warning_colour.h"
#include "window_utils.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <tuple>

namespace encrypt {
namespace {

bool Exists(const QString& path) { return stamina::FileExists(path.toStdString()); }

}  // namespace

// The widgets are held as plain pointers and never deleted here: each has this tab as its parent,
// and Qt destroys them with it.
EncryptTab::EncryptTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    txtEncryptFile = shell::MakePathField(this, "txtEncryptFile", "Browse for the file to encrypt or decrypt");
    cmdPatternEncrypt = shell::MakeButton(this, "v", "cmdPatternEncrypt", "Select previous file to encrypt or decrypt");
    cmdBrowseEncrypt = shell::MakeButton(this, "Bro&wse", "cmdBrowseEncrypt", "Browse for the file to encrypt or decrypt",
                                         [this] { Browse(); });
    txtPeek = new QPlainTextEdit(this);
    txtPeek->setObjectName("txtPeek");
    txtPeek->setReadOnly(true);
    txtPeek->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtPeek->setToolTip("Peek at contents of the encrypt or decrypt file");
    txtPeek->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setToolTip("Password used for encryption");
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPassword2 = new QLabel("Repeat password:", this);
    lblPassword2->setObjectName("lblPassword2");
    txtPassword2 = new QLineEdit(this);
    txtPassword2->setObjectName("txtPassword2");
    txtPassword2->setToolTip("The password again, so that a typing mistake cannot lock the file for good");
    txtPassword2->setEchoMode(QLineEdit::Password);
    lblPassword2->setBuddy(txtPassword2);
    cmdFindPasswords = shell::MakeButton(this, "v", "cmdFindPasswords", "Select previous passwords");
    Lab26 = new QLabel(this);
    Lab26->setObjectName("Lab26");
    Lab24 = new QLabel("Warning:  Do not change password between encryption and decryption.", this);
    Lab24->setObjectName("Lab24");
    shell::ShowAsWarning(*Lab24);
    Lab88 = new QLabel("This routine uses a password-based algorithm. If the file is currently not encrypted, this "
                       "routine will encrypt it.  If the file was previously encrypted  by this routine, the file will "
                       "be decrypted back to the files original state.",
                       this);
    Lab88->setObjectName("Lab88");
    Lab88->setWordWrap(true);
    // The Split page decides whether it can take the file; its false is shown here as a missing
    // file.
    cmdEncryptSplit = shell::MakeButton(this, "Select", "cmdEncryptSplit", "Select file for split operation", [this] {
        if (!window_.Page(shell::TabHost::Split)->TakeFile(txtEncryptFile->text()))
            window_.Windows().ShowError("File not found");
    });
    cmdViewEncrypt = shell::MakeButton(this, "Refresh", "cmdViewEncrypt", "View contents of the encrypt or decrypt file",
                                       [this] { Refresh(); });
    cmdEncrypt = shell::MakeButton(this, " Encrypt/Decrypt", "cmdEncrypt", "Encrypt or Decrypt the file",
                                   [this] { EncryptOrDecrypt(); });
    // One menu serves both arrow buttons. AttachRecentMenu gets the list and the field that belong
    // to each: "FileC" with the path, "FileP" with the password.
    mnuRecent = new QMenu(this);
    // The previous passwords ("FileP") live in memory only; nothing of them is stored.
    for (const auto& [button, list, field] : {std::tuple{cmdPatternEncrypt, "FileC", txtEncryptFile},
                                              std::tuple{cmdFindPasswords, "FileP", txtPassword}}) {
        // Both buttons send the focus to the password, also the one that picks a file.
        // qOverload<>() chooses setFocus() without arguments, as the bare name would be ambiguous.
        connect(button, &QPushButton::clicked, txtPassword, qOverload<>(&QWidget::setFocus));
        shell::AttachRecentMenu(*button, *mnuRecent, *context_.Recent, *context_.Settings, list, *field);
    }

    auto* form = new QGridLayout;
    form->addWidget(new QLabel("File to encrypt or decrypt:", this), 0, 0, 1, 3);
    form->addWidget(txtEncryptFile, 1, 0);
    form->addWidget(cmdPatternEncrypt, 1, 1);
    form->addWidget(cmdBrowseEncrypt, 1, 2);
    form->addWidget(txtPeek, 2, 0, 1, 3);
    form->addWidget(new QLabel("Encryption password - up to 255 characters:", this), 3, 0, 1, 3);
    form->addWidget(txtPassword, 4, 0);
    form->addWidget(cmdFindPasswords, 4, 1);
    form->addWidget(lblPassword2, 5, 0, 1, 3);
    form->addWidget(txtPassword2, 6, 0);
    for (QPushButton* b : {cmdPatternEncrypt, cmdFindPasswords}) b->setFixedWidth(28);
    auto* crcRow = new QHBoxLayout;
    crcRow->addWidget(new QLabel("CRC32:", this));
    crcRow->addWidget(Lab26, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdEncryptSplit, cmdViewEncrypt, cmdEncrypt}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    // Only the form has a stretch factor, so spare height goes to it and not to the rows below.
    layout->addLayout(form, 1);
    layout->addLayout(crcRow);
    layout->addWidget(Lab24);
    layout->addWidget(Lab88);
    layout->addLayout(buttons);

    // Connected before the stored path is set, so that setting it already updates the repeat
    // field.
    connect(txtEncryptFile, &QLineEdit::textChanged, this, &EncryptTab::ShowRepeatField);
    txtEncryptFile->setText(context_.Settings->Read(platform::kEncryptFile, context_.StartupFolder));
    // Still needed after setText: if the stored path is empty the text does not change, no signal
    // comes, and the repeat field would stay visible.
    ShowRepeatField();
}

// The answer comes from the file on disk, not from a state kept in the tab. Encrypting or
// decrypting turns it round without changing the path, so EncryptOrDecrypt has to call this
// itself.
void EncryptTab::ShowRepeatField() {
    // Only regular files are opened to look: a path typed half-way may name a device.
    const QString path = txtEncryptFile->text();
    const bool encrypts = QFileInfo(path).isFile() && stamina::IsEncryptedFile(path.toStdString()).Value == 0;
    lblPassword2->setVisible(encrypts);
    txtPassword2->setVisible(encrypts);
}

void EncryptTab::ShowPeek(const QString& path, bool inRun) {
    // The bytes appear before a run is asked for, so they are shown even when the sum cannot
    // start.
    txtPeek->setPlainText(PeekText(PeekBuffer(path)));
    txtPeek->moveCursor(QTextCursor::Start);
    // The sum is a run of its own, unless it ends the encryption's run.
    const auto run = inRun ? nullptr : window_.BeginRun(shell::RunCancel::AbortRequested, "A CRC32 sum");
    // A null run is normal with `inRun`; otherwise it means that the run was refused. A run
    // obtained here lasts until the function returns and so covers the sum.
    if (!inRun && !run) return;
    const std::optional<shell::Summed> crc = shell::Crc32WithCancel(window_.Windows(), path);
    // A sum that was given up or failed leaves the label blank.
    Lab26->setText(!crc || crc->Failed() ? QString() : platform::CrcText(static_cast<uint32_t>(crc->Value)));
}

// Callers clear before they test the file, so that an error message never stands beside the bytes
// or sum of the previous file.
void EncryptTab::ClearPeek() {
    txtPeek->clear();
    Lab26->clear();
}

void EncryptTab::Browse() {
    txtPassword->setFocus();
    const QString chosen =
        window_.Windows().OpenFile("Vantrel - Browse for files to encrypt or decrypt.", "All Files (*.*)|*.*");
    // A cancelled dialog leaves path, peek and settings as they were; only the focus has moved.
    if (chosen.isEmpty()) return;
    txtEncryptFile->setText(chosen);
    // The choice is stored before the file is tested, while the recent list gets it only once it
    // was found.
    context_.Settings->Write(platform::kEncryptFile, chosen);
    ClearPeek();
    if (!Exists(chosen)) {
        window_.Windows().ShowError("File not found");
        return;
    }
    ShowPeek(chosen);
    shell::AddTheEntry(chosen, (*context_.Recent)["FileC"]);
}

void EncryptTab::Refresh() {
    ClearPeek();
    if (!Exists(txtEncryptFile->text())) {
        window_.Windows().ShowError("File not found");
        return;
    }
    ShowPeek(txtEncryptFile->text());
}

// The run is taken before anything is read and held to the end, so the checks, the rewriting and
// the final sum belong together.
void EncryptTab::EncryptOrDecrypt() {
    const auto run = window_.BeginRun(shell::RunCancel::AbortRequested, "An encryption");
    if (!run) return;
    txtPassword->setFocus();
    ClearPeek();
    // Copied once: the steps below use these and not the fields, so the file tested is the file
    // rewritten.
    const QString path = txtEncryptFile->text(), password = txtPassword->text();
    if (!Exists(path)) {
        window_.Windows().ShowError("File not found");
        return;
    }
    if (password.isEmpty()) {
        window_.Windows().ShowError("Please enter encryption password");
        return;
    }
    // The direction is fixed here, so that a file changed meanwhile is refused
    // rather than encrypted with a password typed once.
    const stamina::Result<int> marked = stamina::IsEncryptedFile(path.toStdString());
    if (marked.Failed()) {
        window_.Windows().ShowError(QString::fromStdString(stamina::ErrorText(marked.Why.Code)));
        return;
    }
    const int encrypted = marked.Value;
    // The file may have changed since its path was entered, so the field is brought up to date
    // before it is read.
    ShowRepeatField();
    const QString repeated = txtPassword2->text();
    // Emptied in both directions, so each encryption needs the password repeated anew.
    txtPassword2->clear();
    // With password "abc", a repeated "abd" does not match and an empty one asks for the
    // repetition. Decryption skips this test.
    if (encrypted == 0 && repeated != password) {
        window_.Windows().ShowError(repeated.isEmpty() ? "Please repeat the password" : "The passwords do not match");
        txtPassword2->setFocus();
        return;
    }
    // Both entries are made before the work starts, so they stay in the lists after a failure or
    // cancel too.
    shell::AddTheEntry(password, (*context_.Recent)["FileP"]);
    shell::AddTheEntry(path, (*context_.Recent)["FileC"]);
    std::string secret = password.toStdString();
    // The file is read and written on a worker thread, under the progress window.
    stamina::Failure failure;
    const auto direction = encrypted ? stamina::CryptDirection::Decrypt : stamina::CryptDirection::Encrypt;
    // SumWithCancel is used for its thread and progress window only. The lambda hands back an
    // empty sum, and the true outcome travels in `failure`, captured by reference.
    shell::SumWithCancel(window_.Windows(), path, path, [&](const stamina::CrcProgress& progress) {
        failure = stamina::CryptFile(path.toStdString(), secret, direction, progress);
        return shell::Summed{0, {}};
    });
    // Comes before the outcome is looked at, so the returns for cancel and failure pass through it
    // as well.
    stamina::WipeText(secret);
    ShowRepeatField();
    if (failure.Cancelled()) return;
    if (failure.Failed()) {
        window_.Windows().ShowError(QString::fromStdString(stamina::ErrorText(failure.Code)));
        return;
    }
    // `run` is still held, so ShowPeek must not begin another.
    ShowPeek(path, true);
    context_.Settings->Write(platform::kEncryptFile, path);
}

// A missing file returns false before anything has changed, and the caller reports it.
bool EncryptTab::TakeFile(const QString& path) {
    if (!Exists(path)) return false;
    window_.ShowTab(shell::TabHost::Encrypt);
    txtEncryptFile->setText(path);
    Refresh();
    return true;
}

// The path and the password stay; the peek, the sum and the repetition go.
void EncryptTab::Reset() {
    ClearPeek();
    txtPassword2->clear();
}

bool EncryptTab::PrintReport(QString& pdf) {
    pdf = reports::PrintSummary(context_.StartupFolder, {"Vantrel - File encryption and decryption - ",
                                                         {shell::HistoryLabel("Filename", txtEncryptFile->text())}});
    return true;
}

}  // namespace encrypt
