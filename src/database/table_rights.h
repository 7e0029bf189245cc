// The user's table rights, read from the parameter text of the person's record ("system=A;
// document=RW;..."): a list of entries, each a name, "=", letters and ";". A right is a letter in
// the letters of the entry whose name is the table's (after the table-name mapping below), or
// "A" in the entry "system" for a system administrator.
//
// Entries are matched by their whole name: an entry begins at the start of the text or after a
// ";", blanks around its name are ignored, and names compare exactly (with case). So in
// "documentation=RW;document=R;" the entry "document" gives only "R", and "filesystem=A;" is
// not the entry "system". An entry's letters run from its "=" to its closing ";"; an entry that
// has no closing ";" (the last one of "system=A") has no letters.
#pragma once

#include <QChar>
#include <QString>

namespace dumpvakt {

// Whether `letter` is among the letters of the first entry named `name` in `parameters`.
bool HasRightIn(const QString& parameters, const QString& name, QChar letter);

// The name whose rights govern a table: tables that belong to another area take that area's
// name ("comments" -> "calendar", "document_blob_3" -> "document", "pipelines" -> "subproject").
QString RightsNameForTable(const QString& table);

}  // namespace dumpvakt
