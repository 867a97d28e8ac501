// "~" typed at the start of the path fields of the archive and encryption tabs is
// the home folder: the runs read and write there.
#include "archive_window.h"
#include "qt_print.h"
#include "zip_plan.h"

#include <QTest>

using namespace testing_support;

namespace {

// Points HOME at a temporary folder apart from `dir`, so a result under the home folder can't be
// confused with one under the start folder.
class HomeShorthand : public ArchiveWindow {
protected:
    void SetUp() override {
        hadHome_ = qEnvironmentVariableIsSet("HOME");
        oldHome_ = qgetenv("HOME");
        // Set before the base class opens the window, so nothing the window reads at start sees
        // the real home folder; TearDown puts it back after the window is gone.
        qputenv("HOME", QByteArray::fromStdString(home.Path()));
        ArchiveWindow::SetUp();
    }
    void TearDown() override {
        ArchiveWindow::TearDown();
        if (hadHome_) qputenv("HOME", oldHome_);
        else qunsetenv("HOME");
    }
    // Types into a field as the user does, after emptying it, and leaves it.
    void Type(const char* field, const QString& text) {
        auto* box = Find<QLineEdit>(field);
        box->setFocus();
        box->selectAll();
        // Key events make the line edit report a user's edit, which setText does not, and Tab
        // takes the focus away, which ends the edit.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    QString Home(const std::string& name) { return Q(home / name); }

    TempDir home;

private:
    bool hadHome_ = false;
    QByteArray oldHome_;
};

}  // namespace

TEST_F(HomeShorthand, EveryPathFieldTakesIt) {
    struct Field {
        shell::frmVantrel::Tab Tab;
        const char* Name;
    };
    for (const Field& f : {Field{shell::frmVantrel::Zip, "txtZipPath"}, Field{shell::frmVantrel::Unzip, "txtUnzipFile"},
                           Field{shell::frmVantrel::Unzip, "txtUnzipPath"},
                           Field{shell::frmVantrel::Update, "txtRepairZip"},
                           Field{shell::frmVantrel::Update, "txtUpdatePath"},
                           Field{shell::frmVantrel::Encrypt, "txtEncryptFile"}}) {
        // A field on a tab page that isn't shown can't take the focus, so its page comes first.
        Find<QTabWidget>("SSTab1")->setCurrentIndex(f.Tab);
        Type(f.Name, "~/in home/x");
        EXPECT_EQ(Find<QLineEdit>(f.Name)->text(), Home("in home/x")) << f.Name;
        Type(f.Name, "~");
        EXPECT_EQ(Find<QLineEdit>(f.Name)->text(), Q(home.Path())) << f.Name;
    }
}

TEST_F(HomeShorthand, ZipAndUnzipInTheHomeFolder) {
    Type("txtZipPath", "~/archives/");
    Add(archive::FolderEntry(Q(dir / "d1"), false));
    Start();
    EXPECT_EQ(Panel(), "0. Normal end");
    // d1 also holds b.doc and deep/c.txt: the pattern *.txt set by the base class leaves out the
    // first, and the `false` given to FolderEntry the second.
    EXPECT_EQ(Members(home / "archives/a.zip"), (QStringList{"a.txt"}));

    Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Unzip);
    Type("txtUnzipFile", "~/archives/a.zip");
    Type("txtUnzipPath", "~/unpacked/");
    Find<QLineEdit>("txtUnzipFilePattern")->setText("*");
    ThroughSummary("cmdStartUnzip");
    EXPECT_EQ(ReadFile(home / "unpacked/a.txt"), "text of d1/a.txt");
    EXPECT_FALSE(QFileInfo::exists(Q(dir / "start/~"))) << "no folder named ~ in the start folder";
}
