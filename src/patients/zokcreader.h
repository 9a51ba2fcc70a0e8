#pragma once
// The reader program, tavlinora-jetread, and what passes between it and the
// import: a damaged Jet file can crash libmdb or keep it looping, so the
// export is read in a process of its own, under limits, and its tables come
// back as lines of text.

#include "patients/zokcimport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tav::patients {

// The reader program's output: the five tables, or the refusal it met.
// UTF-8 lines; a Null is told apart from an empty text, and a last line
// with the row counts shows that nothing was cut.
QByteArray zokcReaderOutput(const ZokcExport& data);
QByteArray zokcReaderOutput(const QString& refusal, const QString& detail);

// The reader program and its limits: past them it is ended, and the export
// refused as damaged.
struct ZokcReader {
    QString program;          // empty: tavlinora-jetread beside this program
    QStringList arguments;    // given before the export's path
    int wallClockMs = 10000;
    qint64 memoryBytes = qint64(1) << 30;
};
ZokcReader& zokcReader();
inline const QString kZokcReaderName = QStringLiteral("tavlinora-jetread");

// The Jet export read by the reader program. Throws db::DbError: the
// reader's own refusal, or the export refused as damaged when the reader
// crashed, overran its limits or answered anything but a whole output.
ZokcExport readZokcThroughReader(const QString& path);

} // namespace tav::patients
