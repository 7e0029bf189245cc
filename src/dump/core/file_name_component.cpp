/*
 * Makes server names usable as single path components and checks the file names of one run.
 * FileNameComponent escapes the bytes that would change a path's meaning. CaseFoldedFileName
 * lowers ASCII letters directly and other UTF-8 letters through a Unicode locale when one exists.
 * RunFileNames takes the folder's name-length limit once at construction; Claim first checks the
 * name's temporary form against that limit, then records the folded name in a map, so each folded
 * name can be claimed once per run.
 */
#include "dump/core/file_name_component.h"

#include <locale.h>
#include <unistd.h>

#include <climits>
#include <cwctype>

#include "dump/core/replacing_file.h"

namespace dumpvakt {

namespace {

// A locale that knows the case of every Unicode letter, made once; null when the system has none
// (then only ASCII letters are folded).
locale_t UnicodeLocale() {
    // A function-local static, so newlocale runs once even when called from several threads; on
    // failure it yields a null locale.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Encodes one code point as one to four bytes; for example U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string FileNameComponent(std::string_view name) {
    // Only a name that is exactly "." or ".." is escaped; "..a" stays as it is.
    if (name == "." || name == "..") return name.size() == 1 ? "@002e" : "@002e@002e";
    std::string component;
    component.reserve(name.size() + 8);
    // Byte by byte is enough: "/", NUL and "@" are ASCII, and every byte of a multi-byte UTF-8
    // sequence is 0x80 or above.
    for (char c : name) {
        if (c == '/')
            component += "@002f";
        else if (c == '\0')
            component += "@0000";
        else if (c == '@')
            component += "@0040";
        else
            component += c;
    }
    return component;
}

std::string CaseFoldedFileName(std::string_view fileName) {
    std::string folded;
    folded.reserve(fileName.size());
    const locale_t locale = UnicodeLocale();
    const auto* p = reinterpret_cast<const unsigned char*>(fileName.data());
    const auto* end = p + fileName.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            // ASCII letters are folded without the locale, so they fold even when UnicodeLocale is
            // null.
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            ++p;
            continue;
        }
        // Here c is at least 0x80, so a stray continuation byte or a byte from 0xF8 up gives -1.
        const int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        bool valid = extra > 0 && end - p > extra;
        char32_t code = extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        for (int i = 1; valid && i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // A byte that does not start a complete sequence is kept alone; the bytes after it are
        // read as new characters.
        if (!valid) {
            folded += static_cast<char>(c);
            ++p;
            continue;
        }
        p += extra + 1;
        // For example, É (U+00C9) becomes é (U+00E9).
        if (locale) code = static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), locale));
        AppendUtf8(folded, code);
    }
    return folded;
}

RunFileNames::RunFileNames(std::string folder) : folder_(std::move(folder)) {
    // An empty folder means the current one; a folder that does not exist yet makes pathconf fail,
    // and NAME_MAX is used instead.
    const long max = pathconf(folder_.empty() ? "." : folder_.c_str(), _PC_NAME_MAX);
    nameMax_ = max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

std::string RunFileNames::Claim(const std::string& fileName, const std::string& owner) {
    // Example: "t.sql" is 5 bytes; its temporary name needs 1 + 5 + 1 + 8 + 4 = 19.
    if (ReplacingFile::TemporaryNameLength(fileName) > nameMax_)
        return "the file name " + fileName + " is too long for the file system (" + std::to_string(nameMax_) +
               " bytes with the temporary name)";
    // emplace keeps the first owner, so "Orders.sql" after "orders.sql" is refused and names the
    // first table; the same name twice is refused too.
    const auto [at, added] = owners_.emplace(CaseFoldedFileName(fileName), owner);
    if (!added)
        return "the file name " + fileName + " differs only in letter case from that of " + at->second +
               ", written earlier in this run";
    // Empty means accepted; the name stays claimed for the rest of the run.
    return std::string();
}

}  // namespace dumpvakt
