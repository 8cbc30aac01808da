#pragma once
// A file name as a widget holds it, in the form the standard library opens:
// the local 8-bit encoding, so that a name with non-ASCII letters opens.

#include <QFile>
#include <QString>

#include <string>

inline std::string local_file_name(const QString& name) { return QFile::encodeName(name).toStdString(); }
