#pragma once
// Stored EGN values that name nobody: Null, empty and white space alone, of
// the kinds a fund export or an old file may hold.

#include <QString>
#include <QVariant>
#include <vector>

namespace testing_support {

struct BlankEgn {
    const char* name;   // for the trace of a failing case
    QVariant value;     // as stored
};

inline const std::vector<BlankEgn>& blankEgns()
{
    static const std::vector<BlankEgn> values = {
        {"Null", QVariant(QMetaType::fromType<QString>())},
        {"empty", QStringLiteral("")},
        {"one blank", QStringLiteral(" ")},
        {"TAB", QStringLiteral("\t")},
        {"CR LF", QStringLiteral("\r\n")},
        {"blank TAB blank", QStringLiteral(" \t ")},
        {"no-break space", QString(QChar(0x00A0))},
        {"ideographic space", QString(QChar(0x3000))},
    };
    return values;
}

} // namespace testing_support
