#include "shell/helpwindow.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

// The post codes' licence asks for this line wherever the program shows its
// credits: in Bulgarian, with the source, its address and the licence's name.
TEST(HelpFile, CarriesTheAttributionOfThePostCodes)
{
    QFile f(tav::help::builtInFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const qsizetype about = html.indexOf("name=\"topic18\"");
    ASSERT_GE(about, 0);
    EXPECT_GT(html.indexOf("съдържат данни от GeoNames (geonames.org), лиценз CC-BY 4.0.", about), about);
}

// All the help says is Bulgarian: a Latin word in its text is a name (a key,
// a file, a format, a product, the post codes' source and licence).
TEST(HelpFile, ItsEveryLatinWordIsAName)
{
    QFile f(tav::help::builtInFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    const QStringList names{"Ctrl", "XML", "arh", "temp", "mdb", "Access", "SQLite",
                            "GeoNames", "geonames", "org", "CC", "BY"};
    const QString text = doc.toPlainText();
    int latin = 0;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (w.size() < 2)
            continue;   // a key's letter, as N of Ctrl+N
        ++latin;
        EXPECT_TRUE(names.contains(w)) << w.toStdString();
    }
    EXPECT_GT(latin, 0);
}

// The help's text takes the windows' font, as every window does: where the
// Liberation fonts are the only ones, the system's sans-serif would be
// Liberation Mono. Only the names of keys are fixed-pitch.
TEST(HelpFile, ItsTextIsDrawnInTheWindowsFont)
{
    struct KeepFont {
        QFont before = QApplication::font();
        ~KeepFont() { QApplication::setFont(before); }
    } keep;
    QApplication::setFont(QFont(QStringLiteral("Liberation Serif"), 9));
    ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), "Liberation Serif");
    tav::HelpWindow w;
    w.load(tav::help::builtInFile());
    w.openTopic(0);
    int fragments = 0;
    for (QTextBlock b = w.browser()->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QFont font = it.fragment().charFormat().font();
            if (font.families().contains(QStringLiteral("monospace")))
                continue;
            ++fragments;
            EXPECT_EQ(QFontInfo(font).family().toStdString(), "Liberation Serif")
                << it.fragment().text().left(40).toStdString();
        }
    }
    EXPECT_GT(fragments, 100);
}
