#include "shell/helpwindow.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

// The post codes' licence asks for this line wherever the program shows its credits.
TEST(HelpFile, CarriesTheAttributionOfThePostCodes)
{
    QFile f(tav::help::builtInFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const qsizetype about = html.indexOf("name=\"topic18\"");
    ASSERT_GE(about, 0);
    EXPECT_GT(html.indexOf("Contains GeoNames data (geonames.org), CC-BY 4.0", about), about);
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
