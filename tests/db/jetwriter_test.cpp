// The tests' Jet writer (tests/tools/make_jet3.py) in both formats: what it
// writes as Jet 4 reads exactly as its Jet 3 file does, and its rows padded
// after an in-place rewrite and its text columns of fixed width are laid out
// as the engine lays them.

#include "db/database.h"
#include "db/jetfile.h"
#include "support/test_data.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tav::db;
using testing_support::fileBytes;
using testing_support::fileText;
using testing_support::testDataFile;

namespace {

// The fixture's script and a table of rows longer than 256 bytes: 240 bytes
// of doubles, then two texts of up to 255 letters (510 bytes in Jet 4).
QString scriptWithLongRows()
{
    QString script = fileText(testDataFile("fund_export.sql"));
    QStringList doubles, values;
    for (int i = 0; i < 30; ++i)
        doubles << QStringLiteral("F%1 DOUBLE").arg(i);
    script += QStringLiteral("\nCREATE TABLE Long (ID INTEGER, %1, A TEXT, B TEXT);\n").arg(doubles.join(", "));
    // The last row is 512 bytes in Jet 3: padded, it needs one jump more.
    int id = 0;
    std::vector<std::pair<int, int>> lengths;
    for (int a = 0; a < 256; a += 15)
        for (int b : {-1, 0, 100, 255})
            lengths.emplace_back(a, b);
    lengths.emplace_back(4, 255);
    for (const auto& [a, b] : lengths) {
        values.clear();
        for (int i = 0; i < 30; ++i)
            values << QString::number(id * 30 + i) + ".5";
        script += QStringLiteral("INSERT INTO Long VALUES (%1, %2, '%3', %4);\n")
                      .arg(++id)
                      .arg(values.join(", "), QString(a, QChar(0x44F)),
                           b < 0 ? QStringLiteral("NULL") : "'" + QString(b, QChar(0x431)) + "'");
    }
    return script;
}

// Every field of every table, in table order.
QVector<JetTable> everything(const JetFile& jet)
{
    QVector<JetTable> tables;
    for (const QString& name : jet.tableNames())
        tables << jet.read(name, jet.fieldNames(name));
    return tables;
}

// The two files read alike, field by field, Nulls as Nulls.
void expectSameReading(const QVector<JetTable>& got, const QVector<JetTable>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype t = 0; t < got.size(); ++t) {
        SCOPED_TRACE(expected[t].name.toStdString());
        EXPECT_EQ(got[t].name, expected[t].name);
        EXPECT_EQ(got[t].fields, expected[t].fields);
        ASSERT_EQ(got[t].rows.size(), expected[t].rows.size());
        for (qsizetype r = 0; r < got[t].rows.size(); ++r) {
            ASSERT_EQ(got[t].rows[r], expected[t].rows[r]) << "row " << r + 1;
            for (qsizetype f = 0; f < got[t].rows[r].size(); ++f)
                EXPECT_EQ(got[t].rows[r][f].isNull(), expected[t].rows[r][f].isNull()) << "row " << r + 1 << " field " << f;
        }
    }
}

void expectNoColumnFault(const JetFile& jet)
{
    for (const QString& table : jet.tableNames())
        for (const JetColumn& c : jet.columns(table))
            EXPECT_EQ(c.fault, QString()) << table.toStdString() << "." << c.name.toStdString();
}

class JetScript {
public:
    explicit JetScript(const QString& script)
    {
        QFile f(dir_.filePath("source.sql"));
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
    }
    // The script written with the options, as Jet 3 or Jet 4; fails the
    // test when the writer refuses.
    QString write(const QString& name, bool jet4, const QStringList& options)
    {
        const QString out = dir_.filePath(name + (jet4 ? "-4.mdb" : "-3.mdb"));
        const QString said = jet4 ? testing_support::writeJet4(dir_.filePath("source.sql"), out, options)
                                  : testing_support::writeJet3(dir_.filePath("source.sql"), out, options);
        EXPECT_EQ(said, QString());
        return out;
    }

private:
    QTemporaryDir dir_;
};

// One row of a table as the writer stores it: the first data page of the
// first user table (Patients in the fixture), the row's slot there.
struct StoredRow {
    QByteArray bytes;
    int countSize;   // of the column count and of each offset
};

StoredRow firstTableRow(const QByteArray& file, int slot)
{
    if (file.size() < 4096)
        return {};
    const bool jet4 = file.at(0x14) == 1;
    const int page = jet4 ? 4096 : 2048, countAt = jet4 ? 12 : 8;
    const auto le16 = [&file](qsizetype at) { return int(quint8(file[at])) | (int(quint8(file[at + 1])) << 8); };
    for (qsizetype p = page; p + page <= file.size(); p += page) {
        const int tdef = le16(p + 4) | (le16(p + 6) << 16);
        if (file.at(p) != 0x01 || tdef == 0 || tdef == 2)   // usage maps, the catalogue
            continue;
        const int start = le16(p + countAt + 2 + 2 * slot) & 0x1fff;
        const int end = slot == 0 ? page : le16(p + countAt + 2 * slot) & 0x1fff;
        return {file.mid(p + start, end - start), jet4 ? 2 : 1};
    }
    return {};
}

// Where the row's end-of-data field lies and what it says, for a row of
// fewer than 256 bytes: read from the end past the null mask, the count of
// variable columns and their offsets.
std::pair<int, int> endOfData(const StoredRow& row, int columns)
{
    const int mask = (columns + 7) / 8, n = row.countSize;
    const auto value = [&row, n](int at) {
        return n == 1 ? int(quint8(row.bytes[at])) : int(quint8(row.bytes[at])) | (int(quint8(row.bytes[at + 1])) << 8);
    };
    const int varAt = int(row.bytes.size()) - mask - n;
    const int at = varAt - n * value(varAt) - n;
    return {at, value(at)};
}

// A text as the file keeps it: UCS-2 in Jet 4, Windows-1251 in Jet 3 (only
// its Latin and Cyrillic letters here).
QByteArray jetText(const QString& text, bool jet4)
{
    if (jet4)
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray bytes;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? char(c.unicode()) : char(c.unicode() - 0x410 + 0xC0);
    return bytes;
}

} // namespace

// The same script and options written as Jet 4 read as the Jet 3 file does,
// every field of every table, with rows longer than 256 bytes (two-byte
// offsets past 255 in Jet 4) and each layout the engine leaves behind.
TEST(JetWriter, AJet4FileReadsAsItsJet3File)
{
    JetScript script(scriptWithLongRows());
    const QStringList deletedColumns{"--deleted", "Patients.NAME3", "--deleted", "Patients.POL", "--deleted", "Long.F3"};
    const QStringList addedColumns{"--added", "Patients.HIMNUMBER", "--added", "Patients.RECBOOK", "--added", "Long.B"};
    const QStringList deletedRows{"--deleted-row", "Patients.2", "--deleted-row", "address.6", "--deleted-row", "Long.5"};
    const QStringList movedRows{"--moved-row", "Patients.3", "--moved-row", "eknm.2", "--moved-row", "Long.1",
                                "--moved-row", "Long.72"};
    const struct {
        const char* name;
        QStringList jet3;
        QStringList jet4;
    } cases[] = {
        {"plain", {}, {}},
        {"code page of another sort order", {}, {"--code-page", "1252"}},
        {"deleted columns", deletedColumns, deletedColumns},
        {"added columns", addedColumns, addedColumns},
        {"deleted rows", deletedRows, deletedRows},
        {"moved rows", movedRows, movedRows},
        {"all at once", deletedColumns + addedColumns + deletedRows + movedRows,
         deletedColumns + addedColumns + deletedRows + movedRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JetFile jet3(script.write(c.name, false, c.jet3)), jet4(script.write(c.name, true, c.jet4));
        EXPECT_FALSE(jet3.unicodeText());
        EXPECT_TRUE(jet4.unicodeText());
        EXPECT_EQ(jet4.tableNames(), (QStringList{"Patients", "address", "eknm", "s_code", "st_code", "Long"}));
        expectNoColumnFault(jet3);
        expectNoColumnFault(jet4);
        expectSameReading(everything(jet4), everything(jet3));
    }
}

// A row the engine rewrote in place with shorter values keeps its length:
// zero bytes lie between its last value and its end of the data, which
// still says where the values end.
TEST(JetWriter, APaddedRowKeepsItsLengthAndTellsWhereItsValuesEnd)
{
    JetScript script(fileText(testDataFile("fund_export.sql")));
    for (const bool jet4 : {false, true})
        for (const int padding : {1, 4}) {
            SCOPED_TRACE((jet4 ? "Jet 4, padding " : "Jet 3, padding ") + std::to_string(padding));
            const QString name = QStringLiteral("padded%1").arg(padding);
            const StoredRow plain = firstTableRow(fileBytes(script.write("plain", jet4, {})), 1);
            const StoredRow padded = firstTableRow(
                fileBytes(script.write(name, jet4, {"--padded-row", QStringLiteral("Patients.2:%1").arg(padding)})), 1);
            ASSERT_FALSE(plain.bytes.isEmpty());
            ASSERT_EQ(padded.bytes.size(), plain.bytes.size() + padding);
            const auto [plainAt, plainEnd] = endOfData(plain, 10);
            const auto [paddedAt, paddedEnd] = endOfData(padded, 10);
            EXPECT_EQ(plainAt, plainEnd);
            EXPECT_EQ(paddedEnd, plainEnd);
            EXPECT_EQ(paddedAt, paddedEnd + padding);
            EXPECT_EQ(padded.bytes.left(paddedEnd), plain.bytes.left(plainEnd));
            EXPECT_EQ(padded.bytes.mid(paddedEnd, padding), QByteArray(padding, '\0'));
            // The rest of the row as it was: offsets, counts, null mask.
            EXPECT_EQ(padded.bytes.mid(paddedAt), plain.bytes.mid(plainAt));
        }
}

// A text column of fixed width lies among the fixed columns, after ID, in
// every row: its value padded with spaces to its full width, a Null as
// zeros with its bit of the null mask clear. The row holds one variable
// column less.
TEST(JetWriter, AFixedWidthTextLiesAmongTheFixedColumnsPaddedWithSpaces)
{
    JetScript script(fileText(testDataFile("fund_export.sql")));
    for (const bool jet4 : {false, true}) {
        SCOPED_TRACE(jet4 ? "Jet 4" : "Jet 3");
        const QByteArray file = fileBytes(script.write("fixed", jet4, {"--fixed-text", "Patients.NAME1:20"}));
        const int n = jet4 ? 2 : 1, width = jet4 ? 40 : 20;
        const StoredRow ivan = firstTableRow(file, 0), nameless = firstTableRow(file, 5);
        ASSERT_FALSE(ivan.bytes.isEmpty());
        EXPECT_EQ(ivan.bytes.mid(n + 2, width), jetText(QStringLiteral("Иван") + QString(16, ' '), jet4));
        EXPECT_EQ(nameless.bytes.mid(n + 2, width), QByteArray(width, '\0'));
        EXPECT_TRUE(quint8(ivan.bytes.at(ivan.bytes.size() - 2)) & 0x04);
        EXPECT_FALSE(quint8(nameless.bytes.at(nameless.bytes.size() - 2)) & 0x04);
        const int varCountAt = int(ivan.bytes.size()) - 2 - n;
        EXPECT_EQ(quint8(ivan.bytes.at(varCountAt)), 5);   // six texts, one of them now fixed
    }
}

// What the writer cannot write it refuses, naming the fault, and writes
// nothing a test could take for the file asked.
TEST(JetWriter, RefusesPaddingAndFixedWidthsItCannotWrite)
{
    const struct {
        QStringList options;
        const char* said;
    } cases[] = {
        {{"--padded-row", "Patients.12:1"}, "no row 12"},
        {{"--padded-row", "Patients.1:0"}, "K at least 1"},
        {{"--padded-row", "Patients.1"}, "K at least 1"},
        {{"--fixed-text", "Patients.POL"}, "no text column POL"},
        {{"--fixed-text", "Patients.NAME1:0"}, "1 to 255 letters"},
        {{"--fixed-text", "Patients.NAME1:5"}, "longer than the fixed width of NAME1"},
    };
    QTemporaryDir dir;
    const QString source = testDataFile("fund_export.sql"), out = dir.filePath("refused.mdb");
    for (const auto& c : cases)
        for (const bool jet4 : {false, true}) {
            SCOPED_TRACE(c.options.join(' ').toStdString() + (jet4 ? " (Jet 4)" : " (Jet 3)"));
            const QString said = jet4 ? testing_support::writeJet4(source, out, c.options)
                                      : testing_support::writeJet3(source, out, c.options);
            EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
            EXPECT_FALSE(QFile::exists(out));
        }
}

// A row rewritten in place with shorter values, padded with 1 to 4 zero
// bytes before its end of the data, reads as the same row unpadded, in
// Jet 3 and Jet 4: rows short and long (in Jet 3 the table of jumps counts
// the padded length: a boundary of 256 bytes falls in the padding of row
// 47, and row 73 takes one jump more for its padding),
// a moved row padded, beside deleted rows.
TEST(JetFile, APaddedRowReadsAsWithoutPadding)
{
    JetScript script(scriptWithLongRows());
    const QStringList layout{"--moved-row", "Patients.3", "--deleted-row", "Patients.4", "--moved-row", "Long.7"};
    QStringList padded{"--padded-row", "Patients.1:1", "--padded-row", "Patients.2:4", "--padded-row", "Patients.3:2",
                       "--padded-row", "address.1:3", "--padded-row", "st_code.4:1"};
    for (int row = 1; row <= 73; ++row)
        padded << "--padded-row" << QStringLiteral("Long.%1:%2").arg(row).arg(row % 4 + 1);
    for (const bool jet4 : {false, true}) {
        SCOPED_TRACE(jet4 ? "Jet 4" : "Jet 3");
        const JetFile expected(script.write("unpadded", jet4, layout)), got(script.write("padded", jet4, layout + padded));
        expectNoColumnFault(got);
        expectSameReading(everything(got), everything(expected));
    }
}

// A text column declared of fixed width reads as the same column of
// variable width, in Jet 3 and Jet 4: the spaces the engine pads it with
// taken off, a Null still Null, an empty text (all spaces) still empty and
// not Null; also of the widest width, where the Jet 3 rows run past 256
// bytes, and beside a deleted column, a moved row and an added column.
TEST(JetFile, AFixedWidthTextReadsAsTheVariableText)
{
    JetScript script(scriptWithLongRows());
    const QStringList fixed{"--fixed-text", "Patients.NAME1:20", "--fixed-text", "Long.A"};
    const QStringList others{"--deleted", "Patients.NAME3", "--moved-row", "Patients.2", "--added", "Long.B"};
    for (const bool jet4 : {false, true}) {
        SCOPED_TRACE(jet4 ? "Jet 4" : "Jet 3");
        const JetFile variable(script.write("variable", jet4, others)), got(script.write("fixed", jet4, fixed + others));
        for (const QString& table : {QStringLiteral("Patients"), QStringLiteral("Long")})
            for (const JetColumn& c : got.columns(table))
                EXPECT_EQ(c.fault, QString()) << table.toStdString() << "." << c.name.toStdString();
        expectSameReading(everything(got), everything(variable));
    }
}
