/*
 * Checks the two texts made from one status message: ShownStatus gives the single line that fits a
 * pixel width, and StatusTip gives the tool tip that keeps the full message. Both are called
 * directly, without a window.
 */
#include "status_line.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextDocumentFragment>

using namespace shell;

namespace {

// Builds a text of exactly the given length: for 2000 the 25 opening characters and 104 paths of
// 19 make 2001, and the last one is cut off.
QString Long(int size) {
    QString text = "Print request completed. ";
    while (text.size() < size) text += "/home/user/Reports/";
    text.truncate(size);
    return text;
}

}  // namespace

// What the line paints: one line, cut with "…" to the room it has, never wider.
TEST(StatusLine, ShowsOneLineCutToItsWidth) {
    const QFontMetrics metrics(QApplication::font());
    struct Case {
        const char* What;
        QString Text;
        int Width;
        QString Shown;   // empty: cut with "…"
    };
    const QString tooLong = Long(2000);
    for (const Case& c : {Case{"fits", "Split completed.", 2000, "Split completed."},
                          Case{"empty", "", 100, ""},
                          Case{"a line break in a name", "File not found: a\nb.txt", 2000, "File not found: a b.txt"},
                          Case{"a tab and a return", "x\ty\rz", 2000, "x y z"},
                          Case{"2,000 characters", tooLong, 400, ""},
                          Case{"a line break past the cut", "Short " + tooLong + "\nend", 300, ""}}) {
        SCOPED_TRACE(c.What);
        const QString shown = ShownStatus(c.Text, metrics, c.Width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.Width);
        EXPECT_FALSE(shown.contains('\n'));
        // An empty Shown stands for "cut" except when the text itself is empty; then the result
        // must be empty too.
        if (!c.Shown.isEmpty() || c.Text.isEmpty()) {
            EXPECT_EQ(shown, c.Shown);
        } else {
            EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
            // Without the closing "…" the rest must be an unchanged start of the message.
            EXPECT_TRUE(c.Text.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_GT(shown.size(), 10) << "uses the room it has";
        }
    }
}

// The tip gives back every character as written: markup in a file name is no markup.
TEST(StatusLine, TipHoldsTheWholeTextAsWritten) {
    for (const QString& text : {QString("Split completed."), Long(2000), QString("<b>a.txt</b> & <img src=x> not found"),
                                QString("Drive /media/a\nb/  is not ready")}) {
        const QString tip = StatusTip(text);
        // Going through the HTML reader and back proves that markup characters and line breaks
        // were escaped.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(tip).toPlainText(), text) << tip.toStdString();
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << "rich text tips wrap instead of running off the screen";
    }
    EXPECT_EQ(StatusTip(""), "");
}
