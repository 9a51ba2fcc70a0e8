#pragma once
// Files kept for the tests under tests/data, and files of installed packages.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace testing_support {

inline QString testDataFile(const QString& name)
{
    return QDir(QStringLiteral(TAV_TEST_DATA)).filePath(name);
}

// A file's bytes, and its text as UTF-8; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString fileText(const QString& path)
{
    return QString::fromUtf8(fileBytes(path));
}

// The ODBC example of Debian's fp-units-db (a Jet 3 file that the real engine
// wrote, table FPdev), as packed under `docRoot`, whichever compiler version
// the package holds: fp-units-db*/*/examples/odbc/testodbc.mdb.gz. "" when
// no installed package has it.
inline QString engineWrittenJetPacked(const QString& docRoot = QStringLiteral("/usr/share/doc"))
{
    const QDir root(docRoot);
    for (const QString& package : root.entryList({QStringLiteral("fp-units-db*")}, QDir::Dirs, QDir::Name)) {
        const QDir dir(root.filePath(package));
        for (const QString& version : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
            const QString packed = dir.filePath(version + QStringLiteral("/examples/odbc/testodbc.mdb.gz"));
            if (QFileInfo(packed).isFile())
                return packed;
        }
    }
    return {};
}

// That file unpacked to `target`; false when the package is not installed.
inline bool unpackEngineWrittenJet(const QString& target)
{
    const QString packed = engineWrittenJetPacked();
    if (packed.isEmpty())
        return false;
    QProcess gzip;
    gzip.setStandardOutputFile(target);
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), packed});
    return gzip.waitForFinished(10000) && gzip.exitStatus() == QProcess::NormalExit && gzip.exitCode() == 0;
}

// The tests' Jet 3 writer run on `source` (an SQLite file or an *.sql
// script) into `out`, with the writer's options; "" when it wrote the file,
// else what it said.
inline QString writeJet3(const QString& source, const QString& out, const QStringList& options = {})
{
    QProcess tool;
    tool.start(QStringLiteral("python3"),
               QStringList{QStringLiteral(TAV_TEST_DATA "/../tools/make_jet3.py")} + options + QStringList{source, out});
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("make_jet3.py failed: ") + QString::fromUtf8(tool.readAllStandardError());
    return {};
}

// The same writer making a Jet 4 file: pages of 4096 bytes, text in UCS-2.
inline QString writeJet4(const QString& source, const QString& out, const QStringList& options = {})
{
    return writeJet3(source, out, QStringList{QStringLiteral("--jet4")} + options);
}

inline const char* kEngineWrittenJetMissing = "the Jet file of package fp-units-db is missing: run scripts/setup.sh";

} // namespace testing_support
