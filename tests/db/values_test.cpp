/*
 * Tests the value helpers: trimming blanks, the blank-EGN rule in code and in the SQL from
 * blankEgnSql, date parsing and formatting, exact money, and a clock that can be fixed. The EGN
 * test compares the code rule and the SQL rule over every Unicode code point. The test folder is
 * made before Connection::main is opened.
 */
#include "db/database.h"
#include "db/values.h"
#include "support/blank_egns.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

using namespace tav;

TEST(Values, TrimRemovesOnlyBlanks)
{
    EXPECT_EQ(trimBlanks("  ab c  "), QString("ab c"));
    // Tab and newline at the ends stay, unlike spaces.
    EXPECT_EQ(trimBlanks("\tab\n"), QString("\tab\n"));
    EXPECT_EQ(trimBlanks("   "), QString());
    EXPECT_TRUE(nullIfEmpty("").isNull());
    EXPECT_EQ(textOf(QVariant()), QString());
}

// One rule in code and in SQL: each stored value of the table names nobody,
// a filled EGN does, and of all Unicode exactly the white space is blank.
TEST(Values, BlankEgnIsNullEmptyOrWhiteSpaceAloneInCodeAndInSql)
{
    testing_support::TestFolder folder;
    db::Connection c = db::Connection::main();
    const auto blankInSql = [&c](const QVariant& v) {
        // blankEgnSql("?") gives an SQL expression over the bound value, which selects 1 when the
        // value is blank.
        return c.scalar("SELECT " + blankEgnSql("?"), {v}).toInt() == 1;
    };
    for (const auto& b : testing_support::blankEgns()) {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(isBlankEgn(textOf(b.value)));
        EXPECT_TRUE(blankInSql(b.value));
    }
    // U+200B, a zero-width space, is not white space and so counts as filled, as does the dash in
    // "\t-\n".
    for (const QString& filled : {QStringLiteral("7501011234"), QStringLiteral(" 7501011234\t"), QStringLiteral("0"),
                                 QStringLiteral("\t-\n"), QString(QChar(0x200B))}) {
        SCOPED_TRACE(filled.toStdString());
        EXPECT_FALSE(isBlankEgn(filled));
        EXPECT_FALSE(blankInSql(filled));
    }

    QList<char32_t> white;
    for (char32_t u = 0; u <= 0x10FFFF; ++u) {
        // Surrogates are skipped because they are no character alone; the SQL below skips the same
        // range, 55296 to 57343.
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        // One character (fromUcs4 would drop a byte-order mark).
        const bool blank = isBlankEgn(u < 0x10000 ? QString(QChar(char16_t(u))) : QString::fromUcs4(&u, 1));
        EXPECT_EQ(blank, QChar::isSpace(u)) << unsigned(u);
        if (blank)
            white << u;
    }
    EXPECT_EQ(white.size(), 25);   // TAB to CR, U+0085, and the separators
    QList<char32_t> whiteInSql;
    // The recursive query counts from 1 to 1114111 (0x10FFFF) and keeps each code point whose
    // char(u) is blank in SQL; ORDER BY makes the list comparable with the ascending loop above.
    for (const db::Row& r : c.query("WITH RECURSIVE n(u) AS (SELECT 1 UNION ALL SELECT u + 1 FROM n WHERE u < 1114111)"
                                    " SELECT u FROM n WHERE (u < 55296 OR u > 57343) AND "
                                    + blankEgnSql("char(u)") + " ORDER BY u"))
        whiteInSql << char32_t(r.value(0).toUInt());
    EXPECT_EQ(whiteInSql, white);
}

TEST(Values, TypedDates)
{
    struct Case { const char* text; QDate want; } cases[] = {
        {"29.02.2024", QDate(2024, 2, 29)}, {" 01.12.2026 ", QDate(2026, 12, 1)},
        {"29.02.2023", {}}, {"31.04.2026", {}}, {"1.2.2026", QDate(2026, 2, 1)},
        {"01.13.2026", {}}, {"00.01.2026", {}}, {"01/02/2026", {}}, {"abc", {}}, {"", {}},
        {"01.02.26", {}},
    };
    for (const auto& c : cases) {
        // "1.2.2026" is taken with one-digit day and month, outer spaces are trimmed, and
        // impossible days, slashes or a two-digit year give no value.
        const auto d = dateFromDDMMYYYY(c.text);
        EXPECT_EQ(d.value_or(QDate()), c.want) << c.text;
    }
    EXPECT_EQ(toDDMMYYYY(QDate(2026, 1, 5)), QString("05.01.2026"));
    EXPECT_EQ(toMMDDYYYY(QDate(2026, 1, 5)), QString("01/05/2026"));
    EXPECT_EQ(dateFromMMDDYYYY("01/05/2026").value_or(QDate()), QDate(2026, 1, 5));
}

TEST(Values, MoneyIsExact)
{
    Money sum;
    for (int i = 0; i < 1000; ++i)
        sum += Money::fromDouble(21.13);
    EXPECT_EQ(sum.format(2), QString("21130.00"));
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2).format(2), QString("0.30"));
    EXPECT_EQ(Money::parse("12,5")->format(2), QString("12.50"));
    EXPECT_FALSE(Money::parse("12a").has_value());
    EXPECT_FALSE(Money::parse("").has_value());
    // truncated(2) drops the third decimal (2.675 to 2.670), while format(2) rounds it (2.68, and
    // -1.005 to -1.01).
    EXPECT_EQ(Money::fromDouble(2.675).truncated(2).format(3), QString("2.670"));
    EXPECT_EQ(Money::fromDouble(2.675).format(2), QString("2.68"));
    EXPECT_EQ(Money::fromVariant(QVariant()).units(), 0);
    EXPECT_EQ(Money::fromDouble(-1.005).format(2), QString("-1.01"));
}

TEST(Values, ClockCanBeFixed)
{
    Clock::setToday(QDate(2026, 12, 10));
    EXPECT_EQ(Clock::today(), QDate(2026, 12, 10));
    // An invalid date lifts the fixed day, so today() follows the system date again.
    Clock::setToday(QDate());
    EXPECT_EQ(Clock::today(), QDate::currentDate());
}
