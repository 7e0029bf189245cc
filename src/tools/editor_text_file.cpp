#include "tools/editor_text_file.h"

#include "environment/atomic_file.h"
#include "environment/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace dumpvakt {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeMark("\xFF\xFE", 2);
const QByteArray kUtf16BeMark("\xFE\xFF", 2);

QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray Encode(QStringConverter::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QByteArray Ascii(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return bytes;
}

}  // namespace

const QStringList& TextEncodingNames() {
    static const QStringList names = {QStringLiteral("ANSI"), QStringLiteral("ASCII"), QStringLiteral("Unicode"),
                                      QStringLiteral("Big Endian Unicode"), QStringLiteral("UTF-8")};
    return names;
}

QStringList DecodeEditorText(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith(kUtf16LeMark))
        text = Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    else if (bytes.startsWith(kUtf16BeMark))
        text = Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    else
        text = DecodeTextFile(bytes);  // UTF-8 with or without its mark, else Windows-1252

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < size) lines.append(text.mid(start));
    return lines;
}

QByteArray EncodeEditorText(const QStringList& lines, TextEncoding encoding) {
    QString text;
    qsizetype length = 0;
    for (const QString& line : lines) length += line.size() + 2;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    switch (encoding) {
    case TextEncoding::Ansi: return EncodeWindows1252(text);
    case TextEncoding::Ascii: return Ascii(text);
    case TextEncoding::Unicode: return kUtf16LeMark + Encode(QStringConverter::Utf16LE, text);
    case TextEncoding::BigEndianUnicode: return kUtf16BeMark + Encode(QStringConverter::Utf16BE, text);
    case TextEncoding::Utf8: return kUtf8Mark + text.toUtf8();
    }
    return QByteArray();
}

QString& EditorCurrentFileName() {
    static QString name = kEditorStartFileName;
    return name;
}

QStringList LoadEditorFile(const QString& path) {
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    return bytes ? DecodeEditorText(*bytes) : QStringList();
}

void SaveEditorFile(const QString& path, const QStringList& lines, TextEncoding encoding) {
    WriteFileAtomically(path, EncodeEditorText(lines, encoding));
}

}  // namespace dumpvakt
