// The conversions between code pages and Unicode. The same tables run in the Linux build (iconv)
// and the Windows build (the system's conversion functions): every expected byte here is what
// both must give.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "test_util.h"

namespace {

using mapweld::UnicodeForm;

using testutil::Utf16Bytes;

// Ill-formed UTF-8: each maximal ill-formed part is one '?', whatever the target.
TEST(CodePageConversion, IllFormedUtf8) {
    const struct {
        const char* what;
        std::string utf8;
        std::string sjis;
    } rows[] = {
        {"well-formed", "a\xE3\x82\xBD\xC3\xA9z", "a\x83\x5c?z"},
        // cut short
        {"truncated three-byte sequence", "a\xE3\x82z", "a?z"},
        {"truncated at the end", "a\xE3\x82", "a?"},
        {"truncated four-byte sequence", "a\xF0\x9F\x98z", "a?z"},
        {"lead byte alone before a lead byte", "\xE3\xE3\x82\xBD", "?\x83\x5c"},
        // bytes that start nothing
        {"lone continuation bytes", "a\x80\xBFz", "a??z"},
        {"C0 and C1 (overlong starts)", "\xC0\xAF\xC1\xBF", "????"},
        {"F5 to FF", "\xF5\x80\xFF", "???"},
        // second byte out of range
        {"overlong three-byte", "\xE0\x80\xAF", "???"},
        {"encoded surrogate", "\xED\xA0\x80", "???"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
        // a character 932 lacks, stored as two UTF-16 halves
        {"emoji", "\xF0\x9F\x98\x80", "??"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(mapweld::UnicodeToAnsi(row.utf8, UnicodeForm::Utf8, 932), row.sjis);
        EXPECT_EQ(mapweld::Utf8ToCodePage(row.utf8, 932), row.sjis);
        EXPECT_EQ(mapweld::ConvertCodePage(row.utf8, 65001, 932), row.sjis);
    }
}

// Ill-formed UTF-16: an unpaired surrogate and a final odd byte are one '?' each. Into UTF-8 the
// ill-formed parts are '?' as well (not U+FFFD), so a file converts the same into any code page.
TEST(CodePageConversion, IllFormedUtf16) {
    const struct {
        const char* what;
        std::u16string text;
        std::string tail;  // an odd byte after the text
        std::string sjis;
        std::string utf8;
    } rows[] = {
        {"well-formed", u"aソ\U0001F600", "", "a\x83\x5c??", "aソ\U0001F600"},
        {"lone high surrogate", u"a\xD83Dz", "", "a?z", "a?z"},
        {"lone low surrogate", u"a\xDE00z", "", "a?z", "a?z"},
        {"high surrogate at the end", u"a\xD83D", "", "a?", "a?"},
        {"two high surrogates", u"\xD83D\xD83D\xDE00", "", "???", "?\U0001F600"},
        {"odd byte at the end", u"ab", "x", "ab?", "ab?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (bool bigEndian : {false, true}) {
            const std::string bytes = Utf16Bytes(row.text, bigEndian) + row.tail;
            const UnicodeForm form = bigEndian ? UnicodeForm::Utf16BE : UnicodeForm::Utf16LE;
            EXPECT_EQ(mapweld::UnicodeToAnsi(bytes, form, 932), row.sjis);
            EXPECT_EQ(mapweld::UnicodeToAnsi(bytes, form, 65001), row.utf8);
        }
        if (row.tail.empty()) {
            EXPECT_EQ(mapweld::Utf16ToCodePage(row.text, 932), row.sjis);
        }
    }
}

// Realistic Shift-JIS names: never valid UTF-8 (so an existing Shift-JIS file is never taken for
// UTF-8), and each converts to Unicode and back to the same bytes.
TEST(CodePageConversion, ShiftJisNamesAreNeverUtf8) {
    const struct {
        std::string sjis;
        std::string utf8;
    } rows[] = {
        {"\x83\x73\x83\x41\x83\x6d", "ピアノ"},
        {"\x83\x4f\x83\x89\x83\x93\x83\x68\x83\x73\x83\x41\x83\x6d", "グランドピアノ"},
        {"\x83\x5c\x83\x74\x83\x67\x89\xb9\x8c\xb9", "ソフト音源"},
        {"\x83\x5d\x81\x5b\x83\x93", "ゾーン"},
        {"\x83\x58\x83\x6c\x83\x41", "スネア"},
        {"\x95\x5c\x8e\xa6", "表示"},
        {"\x83\x6f\x83\x58\x83\x68\x83\x89\x83\x80 1", "バスドラム 1"},
        {"\x8a\xc7\x8a\x79\x8a\xed", "管楽器"},
        {"\x82\xb5\x82\xe5\x82\xa4\x82\xb6", "しょうじ"},
        {"\x87\x40\x87\x41 \x81\x60\x81\x7c", "①② ～－"},
        {"\xb1\xba\xb0\xbd\xc3\xa8\xaf\xb8", "ｱｺｰｽﾃｨｯｸ"},  // half-width katakana
        {"E.Piano \x82\x50", "E.Piano １"},
        {"\xe0\x40\xea\xa4", "漾熙"},  // lead bytes E0-EF
        {"\x98\x9f\xfa\x40\xfb\xfc", "弌ⅰ髙"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_FALSE(mapweld::IsUnmarkedUtf8(row.sjis));
        EXPECT_TRUE(mapweld::IsUnmarkedUtf8(row.utf8));
        EXPECT_EQ(mapweld::CodePageToUtf8(row.sjis, 932), row.utf8);
        std::u32string lost;
        EXPECT_EQ(mapweld::Utf8ToCodePage(row.utf8, 932, &lost), row.sjis);
        EXPECT_TRUE(lost.empty());
        EXPECT_EQ(mapweld::Utf16ToCodePage(mapweld::CodePageToUtf16(row.sjis, 932), 932), row.sjis);
    }
}

TEST(UnmarkedUtf8, Table) {
    const struct {
        const char* what;
        std::string bytes;
        bool utf8;
    } rows[] = {
        // UTF-8, read as UTF-8.
        {"kana", "[IMD]\r\nName=\xE3\x83\x94\xE3\x82\xA2\xE3\x83\x8E\r\n", true},
        {"two-byte letters", "Name=Caf\xC3\xA9\n", true},
        {"four-byte character at the very end", "Name=\xF0\x9F\x8E\xB9", true},
        // Not UTF-8, or nothing that reads differently.
        {"ASCII only", "[IMD]\r\nName=Sample\r\n", false},
        {"empty", "", false},
        {"UTF-8 with its mark, read as marked", "\xEF\xBB\xBFName=\xE3\x83\x94\n", false},
        {"UTF-16LE with its mark", std::string("\xFF\xFEN\0", 4), false},
        {"UTF-16BE with its mark", std::string("\xFE\xFF\0N", 4), false},
        {"Shift-JIS ソフト", "Name=\x83\x5C\x83\x74\x83\x67\n", false},
        {"Latin-1 é", "Name=Caf\xE9\n", false},
        {"a sequence cut off at the end", "Name=\xE3\x83", false},
        {"a lone continuation byte", "Name=\xE3\x83\x94\x94\n", false},
        {"overlong form of '/'", "Name=\xC0\xAF\n", false},
        {"overlong three-byte form", "Name=\xE0\x80\xAF\n", false},
        {"a surrogate", "Name=\xED\xA0\x80\n", false},
        {"beyond U+10FFFF", "Name=\xF4\x90\x80\x80\n", false},
        {"UTF-8 with one Shift-JIS byte further on", "Name=\xE3\x83\x94\n1=\x83\x5C\n", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(mapweld::IsUnmarkedUtf8(row.bytes), row.utf8) << row.what;
    }
}

// The Shift-JIS examples are what real imd files look like: they must never be taken for UTF-8.
TEST(UnmarkedUtf8, NotOnTheShiftJisExamples) {
    for (const char* name : {"examples/ja/instruments.imd", "examples/ja/drums.imd"}) {
        const std::string bytes = testutil::ReadBytes(testutil::SourceFile(name));
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_FALSE(mapweld::IsUnmarkedUtf8(bytes)) << name;
    }
}

TEST(UnmarkedUtf8, AfterLongAsciiRuns) {
    EXPECT_TRUE(mapweld::IsUnmarkedUtf8(std::string(1000, 'a') + "\xC3\xA9"));
    EXPECT_FALSE(mapweld::IsUnmarkedUtf8(std::string(1000, 'a') + "\xE3\x82"));
    EXPECT_FALSE(
        mapweld::IsUnmarkedUtf8(std::string(1001, 'a') + "\xC3\xA9\xFF" + std::string(9, 'b')));
}

// A character the target lacks becomes '?' and is reported; only exact characters are written,
// never look-alikes.
TEST(CodePageConversion, UnconvertibleCharacters) {
    const struct {
        const char* what;
        std::string utf8;
        std::string sjis;
        std::u32string lost;
    } rows[] = {
        {"Hangul", "피아노", "???", U"피아노"},
        {"e acute", "Caf\xC3\xA9", "Caf?", U"\u00E9"},
        {"wave dash (not the fullwidth tilde)", "\xE3\x80\x9C", "?", U"\u301C"},
        {"yen sign (not the backslash)", "\xC2\xA5", "?", U"\u00A5"},
        {"minus sign (not the fullwidth hyphen-minus)", "\xE2\x88\x92", "?", U"\u2212"},
        {"cent sign", "\xC2\xA2", "?", U"\u00A2"},
        {"emoji", "a\U0001F600", "a??", U"\U0001F600"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::u32string lost;
        EXPECT_EQ(mapweld::Utf8ToCodePage(row.utf8, 932, &lost), row.sjis);
        EXPECT_EQ(lost, row.lost);
    }
    // Each character once, in order.
    EXPECT_EQ(mapweld::UnconvertibleCharacters(u"é피é아ソ피", 932), U"é피아");
    EXPECT_EQ(mapweld::UnconvertibleCharacters(u"ソフト", 932), U"");
    EXPECT_EQ(mapweld::UnconvertibleCharacters(u"ソフト", 1252), U"ソフト");
}

TEST(CodePageConversion, BetweenCodePages) {
    std::u32string lost;
    // 1252 into 932: é is lost, the rest stays.
    EXPECT_EQ(mapweld::ConvertCodePage("Caf\xE9 <&>", 1252, 932, &lost), "Caf? <&>");
    EXPECT_EQ(lost, U"é");
    // 932 into UTF-8 and back.
    EXPECT_EQ(mapweld::ConvertCodePage("\x83\x5c\x83\x74\x83\x67", 932, 65001), "ソフト");
    EXPECT_EQ(mapweld::ConvertCodePage("ソフト", 65001, 932), "\x83\x5c\x83\x74\x83\x67");
    // Equal code pages: unchanged, even bytes that are no character.
    EXPECT_EQ(mapweld::ConvertCodePage("a\x83", 932, 932), "a\x83");
    // Bytes that are no character of the source are '?' in the target.
    EXPECT_EQ(mapweld::ConvertCodePage("a\x83", 932, 65001), "a?");
    EXPECT_EQ(mapweld::ConvertCodePage("a\x85\x40z", 932, 65001), "a?z");
    // Code pages the two systems map differently (C1 controls, private use) count as no character.
    EXPECT_EQ(mapweld::CodePageToUtf8("\x80\xA0\xFD\xF0\x40", 932),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(mapweld::CodePageToUtf8("a\x81z", 1252), "a\xEF\xBF\xBDz");
    EXPECT_EQ(mapweld::CodePageToUtf8("\x80", 1252), "€");
    // Wide text for the wizard.
    EXPECT_EQ(mapweld::CodePageToUtf16("\x83\x5c\x83\x74\x83\x67", 932), u"ソフト");
    EXPECT_EQ(mapweld::CodePageToUtf16("a\x83", 932), u"a\xFFFD");
}

TEST(CodePageConversion, UsableCodePages) {
    for (int usable : {932, 65001, 1252, 936, 949, 950, 1251, 28591, 20127})
        EXPECT_TRUE(mapweld::CodePageUsable(usable)) << usable;
    // Not ASCII (EBCDIC 037), not bytes (UTF-16), stateful (ISO-2022-JP), or no code page.
    for (int unusable : {1, 37, 1200, 1201, 50220, 65000, 65535, 0, -1})
        EXPECT_FALSE(mapweld::CodePageUsable(unusable)) << unusable;
    EXPECT_NE(mapweld::CodePageList().find("932"), std::string::npos);
}

}  // namespace
