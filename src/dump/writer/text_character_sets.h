// Which character sets carry every value a column can store through the dump file's Unicode
// (utf8mb4) and back unchanged. A column in any other character set is read as its stored bytes and
// written as a hex literal under its character set's introducer, so exactly those bytes come back.
//
// The list was found by converting every stored byte sequence of each character set of MariaDB
// 10.11 to utf8mb4 and back (all single bytes, and all two-byte sequences of the multi-byte sets):
// - unchanged: the Unicode sets (utf8mb3, utf8mb4, ucs2, utf16, utf16le, utf32), binary, and the
//   single-byte sets latin1, latin2, latin5, latin7, cp850, cp852, cp866, keybcs2, koi8r, koi8u,
//   macce and macroman, each mapping all 256 bytes one to one;
// - changed: every multi-byte set that is not Unicode (big5, cp932, eucjpms, euckr, gb2312, gbk,
//   sjis, ujis: codes without a Unicode character become "?", and several codes share one
//   character, such as sjis 0x5C and 0x815F) and the single-byte sets with bytes that have no
//   character (ascii, armscii8, cp1250, cp1251, cp1256, cp1257, dec8, geostd8, greek, hebrew, hp8,
//   swe7, tis620).
// A character set not named here (a newer server's) is taken as one that does not carry every
// value: its columns come back exact, only less readable.
#pragma once

#include <string>
#include <string_view>

namespace dumpvakt {

// True when every value stored in `characterSet` comes back unchanged through utf8mb4.
bool CarriesEveryValueThroughUnicode(std::string_view characterSet);

// The character set a collation name belongs to ("sjis" for "sjis_japanese_ci"); empty for none.
std::string CharacterSetOfCollation(std::string_view collation);

}  // namespace dumpvakt
