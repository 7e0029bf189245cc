/*
 * Checks the editor's file layer: SaveEditorFile writes a list of lines in a chosen TextEncoding,
 * LoadEditorFile reads it back by the file's leading mark, and DecodeEditorText splits raw bytes
 * into lines. Each encoding case saves a file, compares the first bytes on disk, then reloads it,
 * so saving and loading are checked as a round trip. A missing file reads as an empty list, while
 * a path that cannot be written throws.
 */
#include "tools/editor_text_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace dumpvakt {
namespace {

// The empty middle line checks that blank lines survive the round trip. The letters outside ASCII
// are what make each encoding's bytes differ.
const QStringList kLines = {QStringLiteral("Blåbærsyltetøy"), QString(), QStringLiteral("ÆØÅ € slutt")};

QByteArray Bytes(const char* text, int size) { return QByteArray(text, size); }

TEST(EditorTextFile, SavesInFiveEncodingsAndReadsEachBackByItsMark) {
    struct Case {
        TextEncoding encoding;
        const char* name;
        QByteArray start;     // the first bytes written
        QStringList readBack;
    };
    const Case cases[] = {
        {TextEncoding::Ansi, "ANSI", Bytes("Bl\xE5" "b\xE6rsyltet\xF8y\r\n\r\n", 18), kLines},
        {TextEncoding::Ascii, "ASCII", QByteArray("Bl?b?rsyltet?y\r\n\r\n??? ? slutt\r\n"),
         {QStringLiteral("Bl?b?rsyltet?y"), QString(), QStringLiteral("??? ? slutt")}},
        {TextEncoding::Unicode, "Unicode", Bytes("\xFF\xFE" "B\0l\0\xE5\0", 8), kLines},
        {TextEncoding::BigEndianUnicode, "Big Endian Unicode", Bytes("\xFE\xFF\0B\0l\0\xE5", 8), kLines},
        {TextEncoding::Utf8, "UTF-8", Bytes("\xEF\xBB\xBF" "Bl\xC3\xA5", 7), kLines},
    };
    testing::TempDir folder;
    for (const Case& c : cases) {
        // TextEncodingNames is indexed by the enum's integer value, so its order must follow the
        // enum's order.
        EXPECT_EQ(TextEncodingNames().at(int(c.encoding)), QLatin1String(c.name));
        const QString path = QString::fromStdString(folder.folder()) + QLatin1String(c.name) + QStringLiteral(".txt");
        SaveEditorFile(path, kLines, c.encoding);
        const QByteArray bytes = QByteArray::fromStdString(testing::TempDir::ReadFile(path.toStdString()));
        // Only the prefix is compared. On failure, the hex dump shows the whole file.
        EXPECT_TRUE(bytes.startsWith(c.start)) << c.name << ": " << bytes.toHex().toStdString();
        // ASCII is the only case whose read-back differs from kLines: letters it cannot hold are
        // written as question marks and stay that way when read.
        EXPECT_EQ(LoadEditorFile(path), c.readBack) << c.name;
    }
}

TEST(EditorTextFile, LinesEndAtAnyLineBreakAndAFileWithoutMarkIsUtf8ElseWindows1252) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {QByteArray("a\r\nb\nc\rd"), {"a", "b", "c", "d"}},
        {QByteArray("a\n\nb\n"), {"a", "", "b"}},
        {QByteArray(""), {}},
        {QByteArray("\n"), {""}},
        {Bytes("\xE6\xF8\xE5 \x80", 5), {QStringLiteral("æøå €")}},
        {QByteArray("f\xC3\xB8rste linje i loggen"), {QStringLiteral("første linje i loggen")}},
        {Bytes("\xEF\xBB\xBF\xC3\xA6", 5), {QStringLiteral("æ")}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeEditorText(c.bytes), c.lines) << c.bytes.toHex().toStdString();
}

TEST(EditorTextFile, AMissingFileReadsAsNoLinesAndAnUnwritableOneThrows) {
    testing::TempDir folder;
    const QString base = QString::fromStdString(folder.folder());
    EXPECT_TRUE(LoadEditorFile(base + QStringLiteral("finst-ikkje.txt")).isEmpty());
    EXPECT_ANY_THROW(SaveEditorFile(base + QStringLiteral("mappe-manglar/a.txt"), kLines, TextEncoding::Utf8));
}

}  // namespace
}  // namespace dumpvakt
