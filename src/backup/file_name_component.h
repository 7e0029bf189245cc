// A name from the database server (a database or a table) as one component of a file path. The
// server allows names that a file system would read as more than one component ("a/b") or as a
// step up ("..") ; such a name would put a backup file outside its folder. The separator "/" is
// written "@002f" and a name that is "." or ".." has its dots written "@002e", the forms the
// server itself uses for these characters in its own file names. A NUL cannot be part of a file
// name and is written "@0000". Every other name is kept as it is.
#pragma once

#include <QString>

namespace dumpvakt {

QString FileNameComponent(const QString& name);

}  // namespace dumpvakt
