// The file name a module is proposed under, one rule for the command line and the wizard, and
// the module names both refuse as blank. The same rows run in the Linux build and, under Wine, in
// the Windows build.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "convert/output_name.h"
#include "platform/codepage.h"
#include "tests/output_name_rows.h"

namespace {

using mapweld::kShiftJisCodePage;
using mapweld::kUtf8CodePage;

size_t Bytes(std::string_view utf8) { return utf8.size(); }

std::string Repeated(const std::string& text, size_t times) {
    std::string repeated;
    for (size_t i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// The names a user can type, as the imd files and the wizard give them: in Shift-JIS.
TEST(ModuleFileName, TypedNames) {
    for (const testrows::TypedName& row : testrows::kTypedNames) {
        SCOPED_TRACE(row.what);
        const std::string sjis = mapweld::Utf8ToCodePage(row.name, kShiftJisCodePage);
        ASSERT_EQ(mapweld::CodePageToUtf8(sjis, kShiftJisCodePage), row.name) << "not Shift-JIS";
        EXPECT_EQ(mapweld::ModuleFileName(sjis, kShiftJisCodePage, 255, mapweld::Utf16Length),
                  row.file);
        EXPECT_EQ(mapweld::ModuleFileName(sjis, kShiftJisCodePage, 255, Bytes), row.file);
    }
}

// Bytes as imd files may hold them, and names of other code pages.
TEST(ModuleFileName, Bytes) {
    const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    const struct {
        const char* what;
        std::string name;
        int codePage;
        std::string file;
    } rows[] = {
        {"a NUL byte", std::string("a\0b", 3), kShiftJisCodePage, "a_b.xml"},
        // A byte below 0x40 is no trail byte: after a lead byte it is a character of its own.
        {"a lead byte, then a slash", "a\x81/b", kShiftJisCodePage, "a" + kReplacement + "_b.xml"},
        {"a lead byte, then a colon", "a\x81:b", kShiftJisCodePage, "a" + kReplacement + "_b.xml"},
        {"a lead byte, then escape", "a\x81\x1B[2J", kShiftJisCodePage,
         "a" + kReplacement + "_[2J.xml"},
        {"a lead byte, then a dot", "\x81..", kShiftJisCodePage, kReplacement + "...xml"},
        {"a lead byte, then a quote", "\x9F\"", kShiftJisCodePage, kReplacement + "_.xml"},
        {"a lead byte cut off at the end", "a\x83", kShiftJisCodePage, "a" + kReplacement + ".xml"},
        // The trail bytes 0x40-0x7E and 0x80-0xFC: ソ is 83 5C, ポ 83 7C, ー 81 5B.
        {"trail bytes \\ | [", "\x83\x5C\x83\x7C\x81\x5B", kShiftJisCodePage, "ソポー.xml"},
        // In a single-byte code page the same bytes are two characters.
        {"code page 1252", "\x83\x5C", 1252, "\xC6\x92_.xml"},
        {"ill-formed UTF-8, then a slash", "a\xE3/b", kUtf8CodePage, "a" + kReplacement + "_b.xml"},
        {"C1 controls of UTF-8",
         "a\xC2\x85\xC2\x9B"
         "b",
         kUtf8CodePage, "a__b.xml"},
        // Windows takes the superscript digits of its ANSI code page as digits of COM and LPT.
        {"COM with a superscript one", "COM\xB9", 1252, "COM\xC2\xB9_.xml"},
        {"LPT with a superscript three", "lpt\xB3.x", 1252, "lpt\xC2\xB3_.x.xml"},
        {"COM with a superscript in UTF-8", "COM\xC2\xB2", kUtf8CodePage, "COM\xC2\xB2_.xml"},
        // A name of only blanks, or of nothing, shows no name; each blank becomes '_'.
        {"spaces", "   ", kShiftJisCodePage, "___.xml"},
        {"an ideographic space", "\x81\x40", kShiftJisCodePage, "_.xml"},
        {"blanks of every kind", " \t\r\n\xC2\xA0\xE3\x80\x80", kUtf8CodePage, "______.xml"},
        {"nothing", "", kShiftJisCodePage, "_.xml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(mapweld::ModuleFileName(row.name, row.codePage, 255, mapweld::Utf16Length),
                  row.file);
    }
}

// The name is cut before ".xml", between whole characters, until the file name fits the room
// the caller has (a path component, or what is left of a path after the folder).
TEST(ModuleFileName, Lengths) {
    const std::string sound = "\xE9\x9F\xB3";         // 音: 3 bytes of UTF-8, 1 UTF-16 unit
    const std::string clef = "\xF0\x9D\x84\x9E";      // U+1D11E: 4 bytes, 2 UTF-16 units
    const std::string sounds = Repeated(sound, 128);  // in UTF-8
    const struct {
        const char* what;
        std::string name;
        int codePage;
        size_t room;
        bool utf16;  // else counted in bytes
        std::string file;
    } rows[] = {
        {"fits exactly", std::string(251, 'n'), kShiftJisCodePage, 255, true,
         std::string(251, 'n') + ".xml"},
        {"cut to the room", std::string(300, 'm'), kShiftJisCodePage, 255, true,
         std::string(251, 'm') + ".xml"},
        {"counted in UTF-16 units", sounds, kUtf8CodePage, 255, true, sounds + ".xml"},
        {"counted in bytes: whole characters", sounds, kUtf8CodePage, 255, false,
         Repeated(sound, 83) + ".xml"},
        {"a surrogate pair is never split", Repeated(clef, 200), kUtf8CodePage, 255, true,
         Repeated(clef, 125) + ".xml"},
        {"a name of a million characters", std::string(1000000, 'x'), kShiftJisCodePage, 255, false,
         std::string(251, 'x') + ".xml"},
        {"a deep folder leaves little room", "abcdef", kShiftJisCodePage, 7, true, "abc.xml"},
        {"at least one character", "abcdef", kShiftJisCodePage, 1, true, "a.xml"},
        // A cut never leaves a device name, nor only blanks, nor a leading dot.
        {"a device name cut to its own name", "CON", kShiftJisCodePage, 7, true, "CO.xml"},
        {"a device name with an extension, cut", "COM1.abc", kShiftJisCodePage, 8, true, "COM.xml"},
        {"blanks left by a cut", "  ab", kShiftJisCodePage, 6, true, "__.xml"},
        {"dots cut", "..", kShiftJisCodePage, 5, true, "_.xml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const mapweld::NameLength length =
            row.utf16 ? mapweld::NameLength(mapweld::Utf16Length) : mapweld::NameLength(Bytes);
        EXPECT_EQ(mapweld::ModuleFileName(row.name, row.codePage, row.room, length), row.file);
    }
}

TEST(IsBlankName, Table) {
    const struct {
        const char* what;
        std::string name;
        int codePage;
        bool blank;
    } rows[] = {
        {"nothing", "", kShiftJisCodePage, true},
        {"one space", " ", kShiftJisCodePage, true},
        {"spaces", "   ", kShiftJisCodePage, true},
        {"an ideographic space in Shift-JIS", "\x81\x40\x81\x40", kShiftJisCodePage, true},
        {"an ideographic space in UTF-8", "\xE3\x80\x80", kUtf8CodePage, true},
        {"tabs and line breaks", " \t\r\n\v\f", kShiftJisCodePage, true},
        {"a no-break space", "\xA0", 1252, true},
        {"a letter among spaces", "  a ", kShiftJisCodePage, false},
        {"a dot", " . ", kShiftJisCodePage, false},
        {"an underscore", "_", kShiftJisCodePage, false},
        {"a character that is no space: 81 41 is 、", "\x81\x41", kShiftJisCodePage, false},
        {"a byte that is no character", "\x81", kShiftJisCodePage, false},
        {"a NUL byte", std::string(1, '\0'), kShiftJisCodePage, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(mapweld::IsBlankName(row.name, row.codePage), row.blank) << row.what;
    }
}

}  // namespace
