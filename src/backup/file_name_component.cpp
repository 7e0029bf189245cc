#include "backup/file_name_component.h"

namespace dumpvakt {

QString FileNameComponent(const QString& name) {
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString(name).replace(u'.', QLatin1String("@002e"));
    if (!name.contains(u'/') && !name.contains(QChar(u'\0'))) return name;
    QString component;
    component.reserve(name.size() + 8);
    for (QChar c : name) {
        if (c == u'/')
            component += QLatin1String("@002f");
        else if (c == QChar(u'\0'))
            component += QLatin1String("@0000");
        else
            component += c;
    }
    return component;
}

}  // namespace dumpvakt
