// Turning bytes on disk into text and back. The program's own files (settings, log) are UTF-8;
// a file that is not valid UTF-8 was written by an older program in the Windows single-byte
// code page (Windows-1252) and is read as such. Windows-1252 is also the byte form of text for
// the password scramble.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace dumpvakt {

// Windows-1252 bytes to text. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the control characters of the same number, as Windows does.
QString DecodeWindows1252(QByteArrayView bytes);

// Text to Windows-1252 bytes; a character the code page cannot represent becomes '?'.
QByteArray EncodeWindows1252(QStringView text);

// True when `bytes` is valid UTF-8 (an empty text is).
bool IsValidUtf8(QByteArrayView bytes);

// A whole file's bytes as text: UTF-8 (a leading byte-order mark dropped) when valid; otherwise
// line by line, each line UTF-8 when it is valid UTF-8 and Windows-1252 when it is not.
QString DecodeTextFile(QByteArrayView bytes);

}  // namespace dumpvakt
