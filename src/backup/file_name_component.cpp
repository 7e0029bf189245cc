/*
 * Passes the name through the engine's rule as UTF-8, then converts back.
 */
#include "backup/file_name_component.h"

#include "dump/core/file_name_component.h"

namespace dumpvakt {

QString FileNameComponent(const QString& name) {
    return QString::fromStdString(FileNameComponent(std::string_view(name.toStdString())));
}

}  // namespace dumpvakt
