// A name from the database server (a database or a table) as one component of a file path: the
// dump engine's FileNameComponent (dump/file_name_component.h) for the program's texts, so
// dumpvakt-cli and the windows name their files by one rule.
#pragma once

#include <QString>

namespace dumpvakt {

QString FileNameComponent(const QString& name);

}  // namespace dumpvakt
