/*
 * Tests for IniDocument and the text codec. SetValue and Value match sections and keys without
 * regard to case. Serialize writes CRLF lines in first-created order, and Parse reads text back,
 * here usually after DecodeTextFile has turned file bytes into text. A round trip keeps everything
 * that was understood.
 */
#include "environment/ini_document.h"
#include "environment/text_codec.h"

#include <gtest/gtest.h>

namespace dumpvakt {
namespace {

TEST(IniDocument, KeepsFirstCreatedOrderReplacesInPlaceAndIgnoresCase) {
    IniDocument doc;
    doc.SetValue("STANDARD", "LogonIniFile", "a.ini");
    doc.SetValue("FOLDERS", "log_folder", "/x/log");
    doc.SetValue("standard", "Empty", "");
    // The same key in other case replaces the value in place. The first spellings of the section
    // and key names are kept, and the section keeps its first position.
    doc.SetValue("Standard", "LOGONINIFILE", "b.ini");
    EXPECT_EQ(doc.Serialize(),
              "[STANDARD]\r\nLogonIniFile=b.ini\r\nEmpty=\r\n[FOLDERS]\r\nlog_folder=/x/log\r\n");
    EXPECT_EQ(doc.Value("folders", "LOG_FOLDER"), QStringLiteral("/x/log"));
    EXPECT_EQ(doc.Value("STANDARD", "Empty"), QString(""));
    // A missing key and a missing section both give nullopt, unlike an empty value, which gives an
    // empty string.
    EXPECT_EQ(doc.Value("STANDARD", "missing"), std::nullopt);
    EXPECT_EQ(doc.Value("nosection", "Empty"), std::nullopt);
}

TEST(IniDocument, ReadsGarbageWithoutLosingWhatCanBeUnderstood) {
    // The explicit length keeps the leading NUL from ending the array, so invalid bytes, NUL
    // included, reach the parser.
    const QByteArray binary("\x00\x01\xff\xfe=\x80\x9f\n", 8);
    const QByteArray bytes = QByteArray("orphan=before any section\r\n"
                                        "; a comment line\r\n"
                                        "[STANDARD]\r\n"
                                        "  Spaced Key  =  spaced value  \r\n"
                                        "this line is garbage\r\n"
                                        "dup=first\r\n"
                                        "DUP=second\r\n"
                                        "=no key\r\n"
                                        "[unclosed\r\n") +
                             binary + "long=" + QByteArray(200000, 'x') + "\n[standard]\nlater=merged\n[]\nx=1\n";
    const IniDocument doc = IniDocument::Parse(DecodeTextFile(bytes));

    // Keys before any section go to the nameless section, and padding around key and value is
    // trimmed.
    EXPECT_EQ(doc.Value("", "orphan"), QStringLiteral("before any section"));
    EXPECT_EQ(doc.Value("STANDARD", "spaced key"), QStringLiteral("spaced value"));
    // Of duplicate keys the first wins; a second header in other case merges into the first
    // section, and "[]" also means the nameless section, which is listed first.
    EXPECT_EQ(doc.Value("STANDARD", "dup"), QStringLiteral("first"));
    EXPECT_EQ(doc.Value("STANDARD", "long").value_or(QString()).size(), 200000);
    EXPECT_EQ(doc.Value("STANDARD", "later"), QStringLiteral("merged"));
    EXPECT_EQ(doc.Value("", "x"), QStringLiteral("1"));  // "[]" is the nameless section
    EXPECT_EQ(doc.SectionNames().first(), QString());
    EXPECT_EQ(doc.SectionNames().count(QStringLiteral("STANDARD")), 1);

    // Written back and read again, nothing that was understood changes, and kept lines stay.
    const QString again = doc.Serialize();
    // The nameless section is written first with its comment line and its later key, and a line
    // that could not be parsed is kept in place.
    EXPECT_TRUE(again.startsWith(QStringLiteral("orphan=before any section\r\n; a comment line\r\nx=1\r\n[STANDARD]\r\n")));
    EXPECT_TRUE(again.contains(QStringLiteral("\r\nthis line is garbage\r\n")));
    const IniDocument reread = IniDocument::Parse(again);
    // Serializing the reparsed document gives identical text, so the format is stable after one
    // round.
    EXPECT_EQ(reread.Serialize(), again);
    EXPECT_EQ(reread.Keys("STANDARD"), doc.Keys("STANDARD"));
}

// Outside text cannot inject lines. In names, CR, LF, '=' and ']' become '_', and so does a
// leading '['; a later '[' and a trailing ']' in a key stay, so "[FOLDERS]" becomes "_FOLDERS]".
// In values, CR and LF become spaces.
TEST(IniDocument, TextFromOutsideCannotAddSectionsOrKeys) {
    IniDocument doc;
    doc.SetValue("STANDARD", "Firma_Navn", "Acme\r\n[FOLDERS]\r\nlog_folder=/etc");
    doc.SetValue("STANDARD", "log_folder=/etc\r\nx", "v");
    doc.SetValue("STANDARD", "[FOLDERS]", "");
    doc.SetValue("x]\r\n[FOLDERS", "k", "v");
    const IniDocument reread = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(reread.Value("FOLDERS", "log_folder"), std::nullopt);
    EXPECT_EQ(reread.SectionNames(), (QStringList{"STANDARD", "x___[FOLDERS"}));
    EXPECT_EQ(reread.Keys("STANDARD"), (QStringList{"Firma_Navn", "log_folder_/etc__x", "_FOLDERS]"}));
    EXPECT_EQ(reread.Value("STANDARD", "Firma_Navn"), QStringLiteral("Acme  [FOLDERS]  log_folder=/etc"));
    // The same key text finds the value it was written under.
    EXPECT_EQ(reread.Value("STANDARD", "log_folder=/etc\r\nx"), QStringLiteral("v"));
}

TEST(TextCodec, Windows1252BothWaysAndFileDecodingFallsBack) {
    // 0x80 to 0x9F map to their Windows-1252 characters, and the undefined 0x81 passes through as
    // U+0081.
    EXPECT_EQ(DecodeWindows1252("\x80\x8a\x9f\xe5\x81"), QString::fromUtf16(u"€ŠŸå\u0081"));
    EXPECT_EQ(EncodeWindows1252(u"€Šå\u0081"), QByteArray("\x80\x8a\xe5\x81"));
    // Each character without a Windows-1252 byte becomes one '?', the emoji too, although it takes
    // two UTF-16 units.
    EXPECT_EQ(EncodeWindows1252(u"aΩ😀b"), QByteArray("a??b"));
    // A UTF-8 byte-order mark is dropped; bytes that are not UTF-8 are decoded as Windows-1252,
    // and the choice is made line by line.
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBFp\xC3\xA5"), QStringLiteral("på"));
    EXPECT_EQ(DecodeTextFile("p\xE5 \x80"), QStringLiteral("på €"));  // not UTF-8: Windows-1252
    // One stray byte spoils only its own line: the UTF-8 values of the others stay intact.
    EXPECT_EQ(DecodeTextFile("a=p\xC3\xA5\r\nb=p\xE5\r\nc=\xE2\x82\xAC"), QStringLiteral("a=på\r\nb=på\r\nc=€"));
}

}  // namespace
}  // namespace dumpvakt
