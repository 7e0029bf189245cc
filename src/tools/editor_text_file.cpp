/*
 * Turns file bytes into editor lines plus the encoding and line-end style found, and turns lines
 * back into bytes in a chosen encoding. ReadEditorText takes the encoding from a leading mark,
 * then from UTF-8 validity, then falls back to Windows-1252. It notes whether the first line ends
 * in CR LF, then splits the text. EncodeEditorText joins the lines with one line end each and puts
 * the matching mark in front. The list helpers fit six encodings onto five dialog names, so UTF-8
 * without a mark survives a save.
 */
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
    // Stateless: each call decodes its bytes alone, with no state carried between calls.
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

// The lines of a text: a line ends at CR LF, LF or CR.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        // A CR followed by LF is one line end, so 'a\r\nb\n' gives ['a','b'] and 'a\n\nb' gives
        // ['a','','b'].
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // Text after the last line end becomes a final line. A line end at the very end adds no empty
    // line, and empty text gives an empty list.
    if (start < size) lines.append(text.mid(start));
    return lines;
}

}  // namespace

const QStringList& TextEncodingNames() {
    static const QStringList names = {QStringLiteral("ANSI"), QStringLiteral("ASCII"), QStringLiteral("Unicode"),
                                      QStringLiteral("Big Endian Unicode"), QStringLiteral("UTF-8")};
    return names;
}

int TextEncodingListIndex(TextEncoding encoding) {
    // Utf8WithoutMark has no name of its own and is shown at Utf8's place, 4.
    return encoding == TextEncoding::Utf8WithoutMark ? int(TextEncoding::Utf8) : int(encoding);
}

TextEncoding TextEncodingFromList(int index, TextEncoding current) {
    const auto chosen = TextEncoding(index);
    // Choosing 'UTF-8' for a file read without a mark keeps it markless; for any other file it
    // means UTF-8 with its mark.
    if (chosen == TextEncoding::Utf8 && current == TextEncoding::Utf8WithoutMark) return current;
    return chosen;
}

EditorFileText ReadEditorText(const QByteArray& bytes) {
    EditorFileText file;
    QString text;
    // A UTF-16 mark is checked before any UTF-8 test, and its two bytes are sliced off before
    // decoding.
    if (bytes.startsWith(kUtf16LeMark)) {
        file.encoding = TextEncoding::Unicode;
        text = Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith(kUtf16BeMark)) {
        file.encoding = TextEncoding::BigEndianUnicode;
        text = Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    } else {
        const bool marked = bytes.startsWith(kUtf8Mark);
        const QByteArrayView body = QByteArrayView(bytes).sliced(marked ? 3 : 0);
        if (IsValidUtf8(body)) {
            file.encoding = marked ? TextEncoding::Utf8 : TextEncoding::Utf8WithoutMark;
            text = QString::fromUtf8(body);
        } else {
            // Not UTF-8: the single-byte code page (a stray mark in front is kept as text).
            file.encoding = TextEncoding::Ansi;
            text = DecodeWindows1252(bytes);
        }
    }
    // Lines end as the file ends its first line; a file with no line end gets CR LF.
    const qsizetype firstEnd = text.indexOf(u'\n');
    // 'a\r\nb' has firstEnd 2 with a CR at 1, so it gets CR LF. 'a\nb' gets LF. Text without any
    // LF, CR-only files included, gets CR LF. A leading LF (firstEnd 0) gets LF, and the check
    // stops before text[-1] would be read.
    file.crlf = firstEnd != 0 && (firstEnd < 0 || text[firstEnd - 1] == u'\r');
    file.lines = SplitLines(text);
    return file;
}

QStringList DecodeEditorText(const QByteArray& bytes) { return ReadEditorText(bytes).lines; }

QByteArray EncodeEditorText(const QStringList& lines, TextEncoding encoding, bool crlf) {
    const QLatin1String lineEnd = crlf ? QLatin1String("\r\n") : QLatin1String("\n");
    QString text;
    qsizetype length = 0;
    // Sums the final length so one reserve avoids regrowing while the lines are appended.
    for (const QString& line : lines) length += line.size() + lineEnd.size();
    text.reserve(length);
    // Every line, the last included, gets a line end, so lines read from 'a\nb' are written back
    // as 'a\nb\n'.
    for (const QString& line : lines) {
        text += line;
        text += lineEnd;
    }
    switch (encoding) {
    case TextEncoding::Ansi: return EncodeWindows1252(text);
    case TextEncoding::Ascii: return Ascii(text);
    case TextEncoding::Unicode: return kUtf16LeMark + Encode(QStringConverter::Utf16LE, text);
    case TextEncoding::BigEndianUnicode: return kUtf16BeMark + Encode(QStringConverter::Utf16BE, text);
    case TextEncoding::Utf8: return kUtf8Mark + text.toUtf8();
    case TextEncoding::Utf8WithoutMark: return text.toUtf8();
    }
    // Reached only for a value outside the enumerators, and gives empty bytes.
    return QByteArray();
}

QString& EditorCurrentFileName() {
    // A function-local static: one name shared by all callers, changed through the returned
    // reference.
    static QString name = kEditorStartFileName;
    return name;
}

QStringList LoadEditorFile(const QString& path) {
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    // An unreadable file and an empty file both give an empty list, and the encoding found is
    // dropped.
    return bytes ? DecodeEditorText(*bytes) : QStringList();
}

std::optional<EditorFileText> ReadEditorFile(const QString& path) {
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return ReadEditorText(*bytes);
}

void SaveEditorFile(const QString& path, const QStringList& lines, TextEncoding encoding, bool crlf) {
    WriteFileAtomically(path, EncodeEditorText(lines, encoding, crlf));
}

}  // namespace dumpvakt
