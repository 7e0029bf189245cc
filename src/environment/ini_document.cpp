/*
 * Keeps INI text as ordered sections of ordered lines, so Parse followed by Serialize keeps
 * comments, key lines and their order; blank lines are dropped and every line is written with
 * CRLF. Section and key names match case-insensitively. Parse keeps the first of duplicate keys
 * and merges repeated headers into one section. Lines with an empty key hold raw text and are
 * written back unchanged. The accessors pass names through the Safe functions, so nothing written
 * can break the line structure.
 */
#include "environment/ini_document.h"

namespace dumpvakt {

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString Replace(QString text, std::initializer_list<QChar> bad, QChar by) {
    for (QChar c : bad) text.replace(c, by);
    return text;
}

}  // namespace

// Trims first, so " my]sec " becomes "my_sec"; a "]" would otherwise end the header early when
// read back.
QString IniDocument::SafeSectionName(const QString& name) {
    return Replace(name.trimmed(), {u'\r', u'\n', u']'}, u'_');
}

QString IniDocument::SafeKey(const QString& key) {
    QString safe = Replace(key.trimmed(), {u'\r', u'\n', u'='}, u'_');
    // A key starting with "[" would read back as a header, so "[a" is stored as "_a".
    if (safe.startsWith(u'[')) safe[0] = u'_';
    return safe;
}

// Values are not trimmed here, but Parse trims them, so leading and trailing spaces do not survive
// a save and reload.
QString IniDocument::SafeValue(const QString& value) { return Replace(value, {u'\r', u'\n'}, u' '); }

IniDocument::Section* IniDocument::FindSection(const QString& name) {
    for (Section& s : sections_)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::FindSection(const QString& name) const {
    // Reuses the non-const search; nothing is modified.
    return const_cast<IniDocument*>(this)->FindSection(name);
}

IniDocument::Section& IniDocument::SectionFor(const QString& name) {
    if (Section* s = FindSection(name)) return *s;
    // The nameless section has no header line, so it can only stand first.
    if (name.isEmpty()) return *sections_.insert(sections_.begin(), Section{});
    sections_.push_back(Section{name, {}});
    return sections_.back();
}

void IniDocument::AddParsedKey(Section& section, const QString& key, const QString& value) {
    for (const Line& line : section.lines)
        if (!line.key.isEmpty() && SameName(line.key, key)) return;  // the first one counts
    section.lines.push_back(Line{key, value});
}

IniDocument IniDocument::Parse(const QString& text) {
    IniDocument doc;
    Section* current = nullptr;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        if (raw.endsWith(u'\r')) raw.chop(1);
        const QStringView line = raw.trimmed();
        if (line.isEmpty()) continue;
        // The inner text is trimmed, so "[ a ]" and "[a]" share one section; "[]" selects the
        // nameless section, which SectionFor puts first.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            current = &doc.SectionFor(line.sliced(1, line.size() - 2).trimmed().toString());
            continue;
        }
        // Lines before any header go to the nameless section.
        if (!current) current = &doc.SectionFor(QString());
        const qsizetype eq = line.indexOf(u'=');
        // eq must be above 0, so a line starting with "=" has no key and is kept raw; "a = b"
        // gives key "a" and value "b".
        const QStringView key = eq > 0 ? line.first(eq).trimmed() : QStringView();
        const bool comment = line.startsWith(u';') || line.startsWith(u'#');
        if (key.isEmpty() || comment)
            current->lines.push_back(Line{QString(), raw.toString()});
        else
            doc.AddParsedKey(*current, key.toString(), line.sliced(eq + 1).trimmed().toString());
    }
    return doc;
}

QString IniDocument::Serialize() const {
    QString out;
    for (const Section& s : sections_) {
        // The nameless section writes no header, which is why it must stand first.
        if (!s.name.isEmpty()) out += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Line& line : s.lines) {
            if (line.key.isEmpty())
                out += line.value;
            else
                out += line.key + u'=' + line.value;
            out += QStringLiteral("\r\n");
        }
    }
    return out;
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
    // Names are sanitised exactly as when written, so lookups find what SetValue stored.
    const Section* s = FindSection(SafeSectionName(section));
    if (!s) return std::nullopt;
    const QString safeKey = SafeKey(key);
    for (const Line& line : s->lines)
        if (!line.key.isEmpty() && SameName(line.key, safeKey)) return line.value;
    return std::nullopt;
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& value) {
    const QString safeKey = SafeKey(key);
    // A key that is empty after trimming is dropped, and no section is created for it.
    if (safeKey.isEmpty()) return;
    // A missing section is created at the end, or at the front when nameless.
    Section& s = SectionFor(SafeSectionName(section));
    for (Line& line : s.lines) {
        if (!line.key.isEmpty() && SameName(line.key, safeKey)) {
            line.value = SafeValue(value);
            return;
        }
    }
    s.lines.push_back(Line{safeKey, SafeValue(value)});
}

QStringList IniDocument::SectionNames() const {
    QStringList names;
    // The nameless section appears as an empty name when present.
    for (const Section& s : sections_) names.append(s.name);
    return names;
}

QStringList IniDocument::Keys(const QString& section) const {
    QStringList keys;
    if (const Section* s = FindSection(SafeSectionName(section)))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty()) keys.append(line.key);
    return keys;
}

}  // namespace dumpvakt
