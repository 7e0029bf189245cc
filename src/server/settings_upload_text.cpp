/*
 * Parses settings text for the upload and hides plain passwords. ClassifySettingsLine sorts one
 * line into category, key or skipped; UploadValue uses IsPasswordKey and HasScrambleFrame to
 * decide whether a value is scrambled; ProtectPasswordsInSettingsText applies both across a whole
 * file.
 */
#include "server/settings_upload_text.h"

#include "environment/scramble.h"
#include "environment/settings_file.h"

namespace dumpvakt {

SettingsUploadLine ClassifySettingsLine(QStringView line) {
    SettingsUploadLine result;
    if (line.startsWith(u'[')) {
        const QStringView rest = line.sliced(1);
        result.kind = SettingsUploadLine::kCategory;
        // "[Mail]" gives Mail, "[Mail" gives STANDARD, and "[]" gives an empty category.
        result.category = rest.endsWith(u']') ? rest.chopped(1).toString() : kStandardSection;
        return result;
    }
    const qsizetype equals = line.indexOf(u'=');
    // No "=" (-1) and a leading "=" (0, an empty name) both leave the line skipped.
    if (equals <= 0) return result;
    result.kind = SettingsUploadLine::kKey;
    result.name = line.first(equals).toString();
    result.value = line.sliced(equals + 1).toString();
    return result;
}

bool IsPasswordKey(QStringView name) {
    return name.contains(u"password", Qt::CaseInsensitive) || name.contains(u"passord", Qt::CaseInsensitive);
}

bool HasScrambleFrame(QStringView value) {
    return value.size() >= 2 && value.front() == kScrambleLeadingMarker && value.back() == kScrambleTrailingMarker;
}

QString UploadValue(QStringView name, const QString& value) {
    // The frame test keeps an already scrambled value from being scrambled a second time.
    if (IsPasswordKey(name) && !HasScrambleFrame(value)) return ScrambleText(value);
    return value;
}

QString ProtectPasswordsInSettingsText(const QString& text) {
    QString out;
    out.reserve(text.size() + 64);
    qsizetype start = 0;
    // With "<=", the text after the last newline is handled too: "a\n" gives "a" and then an empty
    // last segment, and no newline is added after it, since end equals the size.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        QStringView line = QStringView(text).sliced(start, end - start);
        const bool carriageReturn = line.endsWith(u'\r');
        // The carriage return is kept out of the parsed value and put back after the line.
        if (carriageReturn) line.chop(1);

        const SettingsUploadLine parsed = ClassifySettingsLine(line);
        const QString sent =
            parsed.kind == SettingsUploadLine::kKey ? UploadValue(parsed.name, parsed.value) : parsed.value;
        // A line is rewritten only when scrambling changed its value; otherwise it is copied
        // exactly.
        if (parsed.kind == SettingsUploadLine::kKey && sent != parsed.value)
            out += parsed.name + u'=' + sent;
        else
            out += line;
        if (carriageReturn) out += u'\r';
        if (end < text.size()) out += u'\n';
        start = end + 1;
    }
    return out;
}

}  // namespace dumpvakt
