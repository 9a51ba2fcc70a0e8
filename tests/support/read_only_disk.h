#pragma once
// A small read-only disk for a helper run in a mount namespace of its own
// (unshare -rm): a file system mounted at a folder, holding one file, then
// remounted read-only.

#include "support/second_copy.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>

namespace testing_support {

// "" when `space` is a read-only disk holding `name` with `contents`; else
// the step that could not be taken, for the helper to say.
inline QString mountReadOnlyDiskHolding(const QString& space, const QString& name, const QByteArray& contents)
{
    const QByteArray at = QFile::encodeName(space);
    if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=256k") != 0)
        return QStringLiteral("no tmpfs");
    {
        QFile f(QDir(space).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
            return QStringLiteral("no file");
    }
    // No file open for writing, or the disk stays writable.
    if (::mount("tmpfs", at.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k") != 0)
        return QStringLiteral("no read-only disk");
    return {};
}

// Why a helper run under unshare -rm could make no read-only disk, once it
// has said its first line (`first`, "" when it said none); "" when it made
// one.
inline QString readOnlyDiskMissing(SecondCopy& copy, const QString& first)
{
    if (!first.isEmpty())
        return {};
    if (copy.lines().contains("no tmpfs") || copy.lines().contains("no read-only disk"))
        return copy.lines().join('\n');
    if (copy.lines().isEmpty() && copy.errorOutput().contains("unshare"))
        return "no mount namespace here: " + copy.errorOutput();
    return {};
}

} // namespace testing_support
