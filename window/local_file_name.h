#pragma once
// A file name as a widget holds it, in the form the standard library opens:
// the local 8-bit encoding, so that a name with non-ASCII letters opens; and
// as a caption or summary line shows it.

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QString>

#include <string>

inline std::string local_file_name(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The name without its folder; "none" when no file is open.
inline QString file_label(const QString& path) {
    return path.isEmpty() ? QObject::tr("none") : QFileInfo(path).fileName();
}
