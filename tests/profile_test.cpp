// The profile reader and CIniFile. Each case is a small file and the questions the imd loader asks
// of it: the key list of a section and the value of each key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "imd/ini_file.h"
#include "platform/codepage.h"
#include "imd/profile_data.h"
#include "test_util.h"
#include "profile_copies.h"

using namespace std::string_literals;
using mapweld::ProfileData;
using testutil::Utf16File;

namespace {

// Shift-JIS characters whose second byte is an ASCII character the parser must not act on.
#define SO "\x83\x5c"     // ソ: trail byte '\'
#define ZO "\x83\x5d"     // ゾ: trail byte ']'
#define CHOON "\x81\x5b"  // ー: trail byte '['
#define PO "\x83\x7c"     // ポ: trail byte '|'
#define KA_A "\x83\x41"   // ア: trail byte 'A'
#define KA_DI "\x83\x61"  // ヂ: ア with its trail byte folded to 'a'
#define FW_A "\x82\x60"   // Ａ (full-width)
#define FW_a "\x82\x81"   // ａ (full-width)
#define ISP "\x81\x40"    // the ideographic space

const char kDefault[] = "(default)";

struct Question {
    const char* key;
    const char* value;  // nullptr: the default comes back
};

struct Case {
    const char* what;
    std::string file;
    const char* section;
    std::vector<std::string> keys;  // GetKeys(section)
    std::vector<Question> values;   // GetString(section, key, kDefault)
};

std::string Show(const std::vector<std::string>& names) {
    std::string shown;
    for (const std::string& name : names) shown += "[" + name + "]";
    return shown;
}

// The tables are Shift-JIS text, whatever the system's code page is, read as the platform reads
// it: as it is, UTF-8 without a byte-order mark not looked for.
const mapweld::TextOptions kAsThePlatform{mapweld::kShiftJisCodePage, false};

void Ask(const Case& c) {
    SCOPED_TRACE(c.what);
    const CIniFile ini = CIniFile::FromBytes("case.ini", c.file, kAsThePlatform);
    std::vector<std::string> keys{"left over"};
    ini.GetKeys(c.section, keys);
    EXPECT_EQ(Show(keys), Show(c.keys));
    for (const Question& q : c.values) {
        SCOPED_TRACE(q.key);
        EXPECT_EQ(ini.GetString(c.section, q.key, kDefault), q.value ? q.value : kDefault);
    }
}

class ProfileTest : public ::testing::Test {};

const std::string kDbcsHeaders = "[" ZO "]\r\nk=1\r\n[" SO "]\r\nk=2\r\n[" CHOON "]\r\nk=3\r\n[" PO
                                 "]\r\nk=4\r\n[a" ZO "]x" ZO "\r\nk=5\r\n";

const Case kCases[] = {
    // Line ends: CR LF, LF, lone CR, runs of them and a missing final line end read the same.
    {"CR LF", "[s]\r\na=1\r\nb=2\r\n", "s", {"a", "b"}, {{"a", "1"}, {"b", "2"}}},
    {"LF", "[s]\na=1\nb=2\n", "s", {"a", "b"}, {{"a", "1"}, {"b", "2"}}},
    {"CR only", "[s]\ra=1\rb=2\r", "s", {"a", "b"}, {{"a", "1"}, {"b", "2"}}},
    {"runs", "\r\n\r\n[s]\r\r\n\na=1\n\r\n\rb=2", "s", {"a", "b"}, {{"a", "1"}, {"b", "2"}}},
    {"no final line end", "[s]\r\na=1\r\nb=2", "s", {"a", "b"}, {{"a", "1"}, {"b", "2"}}},

    // White space is 0x09-0x0D, Ctrl-Z and the space, trimmed from lines, names and values.
    {"white space",
     "\t[ s \x1a]\x0b\r\n \f a \t=\x1a 1 \x0b\r\n\t \r\nb=2\r\n\x1a",
     "s",
     {"a", "b"},
     {{"a", "1"}, {"b", "2"}}},
    {"ideographic space is text",
     "[s]\r\n" ISP "k" ISP "=" ISP "v" ISP "\r\n",
     "s",
     {ISP "k" ISP},
     {{"k", nullptr}, {ISP "k" ISP, ISP "v" ISP}}},

    // Headers: the name runs to the last ']' and is trimmed; the rest of the line is ignored.
    {"trimmed name", "[ section1 ]\r\nk=v\r\n", "section1", {"k"}, {{"k", "v"}}},
    {"last bracket", "[a]b]\r\nk=v\r\n", "a]b", {"k"}, {{"k", "v"}}},
    {"text after header", "[s] x=1\r\nk=v\r\n", "s", {"k"}, {{"k", "v"}, {"x", nullptr}}},
    {"not the first bracket", "[a]b]\r\nk=v\r\n", "a", {}, {{"k", nullptr}}},

    // A '[' line without ']' is an entry of the current section.
    {"open bracket line",
     "[s]\r\n[x=1\r\n[y\r\nk=v\r\n",
     "s",
     {"[x", "k"},
     {{"[x", "1"}, {"[y", nullptr}, {"k", "v"}}},

    // Entries split at the first '='.
    {"first equals", "[s]\r\na = b=c\r\nd=\t e \r\n", "s", {"a", "d"}, {{"a", "b=c"}, {"d", "e"}}},

    // A line without '=' is no key and reads as missing; it hides a later entry of its name.
    {"no equals",
     "[s]\r\nname1\r\nname2=\r\n",
     "s",
     {"name2"},
     {{"name1", nullptr}, {"name2", ""}}},
    {"no equals first", "[s]\r\na\r\na=1\r\n", "s", {"a"}, {{"a", nullptr}}},
    {"no equals later", "[s]\r\na=1\r\na\r\n", "s", {"a"}, {{"a", "1"}}},

    // '=x' is an entry with an empty name, and the key list ends there.
    {"empty name", "[s]\r\na=1\r\n=x\r\nb=2\r\n", "s", {"a"}, {{"a", "1"}, {"b", "2"}}},
    {"empty name first", "[s]\r\n = x\r\nb=2\r\n", "s", {}, {{"b", "2"}}},

    // No comments while reading; ';' names are left out of key lists, '#' names are not.
    {"no comments",
     "[s]\r\n;x=1\r\nk=v ; c\r\n#h=2\r\n",
     "s",
     {"k", "#h"},
     {{";x", "1"}, {"k", "v ; c"}, {"#h", "2"}}},
    {"commented header", ";[t]\r\n[s]\r\n;[t]\r\nk=v\r\n", "s", {"k"}, {{"k", "v"}}},

    // Lines before the first header belong to no section; '[]' is the section with no name.
    {"before first header", "a=1\r\n[s]\r\nb=2\r\n", "", {}, {{"a", nullptr}}},
    {"before first header 2", "a=1\r\n[s]\r\nb=2\r\n", "s", {"b"}, {{"a", nullptr}, {"b", "2"}}},
    {"empty section name", "k=0\r\n[]\r\nk=v\r\n", "", {"k"}, {{"k", "v"}}},
    {"blank section name", "[ \t]\r\nk=v\r\n", "", {"k"}, {{"k", "v"}}},

    // A NUL byte ends the name or value it stands in, once the line is split.
    {"NUL",
     "[s]\r\nk=v\0w\r\na\0b=c\r\nd=e\r\nn\0=x\r\n"s,
     "s",
     {"k", "a", "d", "n"},
     {{"k", "v"}, {"a", "c"}, {"ab", nullptr}, {"d", "e"}, {"n", "x"}}},
    {"NUL in header", "[Se\0x]\r\nk=v\r\n"s, "Se", {"k"}, {{"k", "v"}}},

    // Double-byte characters: a trail byte is never '[', ']' or '=' and is never folded.
    {"trail ] in [ line",
     "[s]\r\n[" ZO "=1\r\nk=v\r\n",
     "s",
     {"[" ZO, "k"},
     {{"[" ZO, "1"}, {"k", "v"}}},
    {"trail ] in header", kDbcsHeaders, ZO, {"k"}, {{"k", "1"}}},
    {"trail \\ in header", kDbcsHeaders, SO, {"k"}, {{"k", "2"}}},
    {"trail [ in header", kDbcsHeaders, CHOON, {"k"}, {{"k", "3"}}},
    {"trail | in header", kDbcsHeaders, PO, {"k"}, {{"k", "4"}}},
    {"trail ] before last ]", kDbcsHeaders, "a" ZO, {"k"}, {{"k", "5"}}},
    {"trail byte not folded", "[" KA_A "]\r\nk=1\r\n", KA_DI, {}, {{"k", nullptr}}},
    {"trail byte kept", "[" KA_A "]\r\nk=1\r\n", KA_A, {"k"}, {{"k", "1"}}},
    {"fold after DBCS",
     "[s]\r\n" KA_A "x=1\r\n",
     "S",
     {KA_A "x"},
     {{KA_A "X", "1"}, {KA_DI "x", nullptr}}},
    {"full-width not folded", "[s]\r\n" FW_A "=1\r\n", "s", {FW_A}, {{FW_a, nullptr}, {FW_A, "1"}}},
    {"DBCS names and values",
     "[s]\r\n" SO ZO "=" PO CHOON "\r\n",
     "s",
     {SO ZO},
     {{SO ZO, PO CHOON}}},
    {"trail = after a lead byte",
     "[s]\r\nk\x83=v\r\nm=w\r\n",
     "s",
     {"m"},
     {{"k\x83", nullptr}, {"k", nullptr}, {"m", "w"}}},
    {"lead byte at line end",
     "[s]\r\nk=v\x83\r\nm=w\r\n",
     "s",
     {"k", "m"},
     {{"k", "v\x83"}, {"m", "w"}}},

    // Asking: section and key trimmed, compared without regard to the case of A-Z.
    {"case", "[Section1]\r\nName1=v\r\n", "sECTION1", {"Name1"}, {{"NaMe1", "v"}, {"NAME1", "v"}}},
    {"trimmed question",
     "[Section1]\r\nName1=v\r\n",
     " \tsection1\x1a ",
     {"Name1"},
     {{" name1\t", "v"}}},

    // Only the first section of a name is searched; within it the first key wins, and every
    // line is listed.
    {"first section",
     "[s]\r\na=1\r\na=2\r\n[t]\r\nx=0\r\n[S]\r\na=3\r\nb=4\r\n",
     "s",
     {"a", "a"},
     {{"a", "1"}, {"b", nullptr}}},
    {"first key wins among many",
     "[s]\r\nk0=0\r\nk1=1\r\nk2\r\nk3=3\r\nk4=4\r\nk5=5\r\nK1=x\r\nk2=x\r\nk6=6\r\nk7=7\r\n"
     "k8=8\r\nk9=9\r\n",
     "s",
     {"k0", "k1", "k3", "k4", "k5", "K1", "k2", "k6", "k7", "k8", "k9"},
     {{"k1", "1"}, {"k2", nullptr}, {"k9", "9"}, {"k10", nullptr}}},
    {"between repeats", "[s]\r\na=1\r\n[t]\r\nx=0\r\n[S]\r\na=3\r\n", "t", {"x"}, {{"x", "0"}}},
    {"file order", "[s]\r\nc=3\r\na=1\r\nb=2\r\n", "s", {"c", "a", "b"}, {}},

    // One pair of the same quote is removed from a value.
    {"quotes",
     "[s]\r\nq1=\"val2\"\r\nq2=\"a\",\"b\"\r\nq3=\"abc'\r\nq4=\"\r\nq5=''\r\n"
     "q6='x'\r\nq7=\" x \"\r\nq8=a\"b\"\r\nq9=\"" SO "\"\r\n",
     "s",
     {"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9"},
     {{"q1", "val2"},
      {"q2", "a\",\"b"},
      {"q3", "\"abc'"},
      {"q4", "\""},
      {"q5", ""},
      {"q6", "x"},
      {"q7", " x "},
      {"q8", "a\"b\""},
      {"q9", SO}}},

    // Missing things give the default; an empty value gives "".
    {"empty value", "[s]\r\nk=\r\n", "s", {"k"}, {{"k", ""}, {"z", nullptr}}},
    {"missing section", "[s]\r\nk=v\r\n", "t", {}, {{"k", nullptr}}},
    {"empty file", "", "s", {}, {{"k", nullptr}}},
};

TEST_F(ProfileTest, AnswersLikeThePlatform) {
    for (const Case& c : kCases) Ask(c);
}

// The key list itself holds the empty name; CIniFile's scan stops there.
TEST_F(ProfileTest, KeyNamesListTheEmptyName) {
    const ProfileData data = ProfileData::Parse("[s]\r\na=1\r\n=x\r\n;c=2\r\nb\r\nd=3\r\n", 932);
    EXPECT_EQ(Show(GetKeyNames(data, "s")), Show({"a", "", "d"}));
    bool found = false;
    EXPECT_EQ(GetValue(data, "s", "", &found), "x");
    EXPECT_TRUE(found);
    EXPECT_EQ(GetValue(data, "s", "b", &found), "");
    EXPECT_FALSE(found);
    // The view answers alike: nothing for an entry without '='.
    EXPECT_EQ(data.FindValue("s", ""), std::optional<std::string_view>("x"));
    EXPECT_EQ(data.FindValue("s", "b"), std::nullopt);
    EXPECT_EQ(data.FindValue("s", "d"), std::optional<std::string_view>("3"));
}

// The loader tells whether two [IMD] values name one section with SameProfileName: it must agree
// with the reader's own lookup, in a double-byte and in a single-byte code page.
TEST_F(ProfileTest, SameProfileNameFindsSectionsAsTheReaderDoes) {
    const struct {
        const char* a;
        const char* b;
        bool in932;
        bool in1252;
    } rows[] = {
        {"Map", "Map", true, true},
        {"Map", "mAP", true, true},
        {" \tMap\x1A", "Map", true, true},
        {"Map1", "Map", false, false},
        {"", " ", true, true},
        // A trail byte never folds, but the same bytes alone are letters in 1252.
        {KA_A, KA_DI, false, true},
        // Full-width letters do not fold; the ideographic space is no white space.
        {FW_A, FW_a, false, false},
        {ISP "Map", "Map", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " | " + row.b);
        for (const auto& [codePage, same] :
             {std::pair{932, row.in932}, std::pair{1252, row.in1252}}) {
            EXPECT_EQ(mapweld::SameProfileName(row.a, row.b, codePage), same) << codePage;
            EXPECT_EQ(mapweld::SameProfileName(row.b, row.a, codePage), same) << codePage;
            const std::string file = std::string("[") + row.a + "]\r\nk=v\r\n";
            EXPECT_EQ(ProfileData::Parse(file, codePage).HasSection(row.b), same) << codePage;
        }
    }
}

TEST_F(ProfileTest, CodePageDecidesWhatATrailByteIs) {
    // In 932 the second line is an entry "[ゾ"; in 1252 it is the header "[\x83]".
    const std::string file = "[s]\r\n[" ZO "=1\r\nk=v\r\n";
    const ProfileData sjis = ProfileData::Parse(file, 932);
    const ProfileData latin = ProfileData::Parse(file, 1252);
    EXPECT_EQ(Show(GetKeyNames(sjis, "s")), Show({"[" ZO, "k"}));
    EXPECT_FALSE(sjis.HasSection("\x83"));
    EXPECT_EQ(Show(GetKeyNames(latin, "s")), "");
    EXPECT_EQ(GetValue(latin, "\x83", "k"), "v");

    // CIniFile parses in the code page it is given.
    const CIniFile ini = CIniFile::FromBytes("latin.ini", file, mapweld::TextOptions{1252, false});
    EXPECT_EQ(ini.GetString("\x83", "k", kDefault), "v");
}

// Byte-order-marked files are converted to the code page before they are parsed.
TEST_F(ProfileTest, ByteOrderMarkedFilesConvertToTheCodePage) {
    // ～ converts; 〜 (WAVE DASH) and é are not in the code page, and neither is the emoji, which
    // becomes one '?' for each of its two UTF-16 halves.
    const std::u16string text = u"[ソフト]\r\nName=ゾーン①～〜é\U0001F600\r\n";
    const std::string utf8 = "\xEF\xBB\xBF[ソフト]\r\nName=ゾーン①～〜é\U0001F600\r\n";
    const struct {
        const char* form;
        std::string file;
    } forms[] = {
        {"UTF-16LE", Utf16File(text, false)},
        {"UTF-16BE", Utf16File(text, true)},
        {"UTF-8", utf8},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        const CIniFile ini = CIniFile::FromBytes("bom.ini", form.file, kAsThePlatform);
        const char* section = SO "\x83\x74\x83\x67";
        EXPECT_EQ(ini.GetString(section, "name", kDefault),
                  ZO CHOON "\x83\x93\x87\x40\x81\x60????");
        std::vector<std::string> keys;
        ini.GetKeys(section, keys);
        EXPECT_EQ(Show(keys), Show({"Name"}));
    }
}

TEST_F(ProfileTest, ConvertedTextIsNotConvertedAgain) {
    // "ÿþ" after a UTF-8 mark is FF FE in code page 1252, the mark of UTF-16LE.
    const std::string file = "\xEF\xBB\xBF\xC3\xBF\xC3\xBE=0\r\n[s]\r\nk=v\r\n";
    for (const ProfileData& data : {ProfileData::Parse(std::string_view(file), 1252),
                                    ProfileData::Parse(std::string(file), 1252)})
        EXPECT_EQ(GetValue(data, "s", "k"), "v");
}

TEST_F(ProfileTest, UnmarkedFilesAreTakenAsTheyAreInANamedCodePage) {
    // UTF-8 bytes without a mark are code page bytes when UTF-8 is not looked for, as when the
    // command line names a code page (here: odd Shift-JIS).
    const CIniFile ini = CIniFile::FromBytes("plain.ini", "[s]\r\nk=ソ\r\n", kAsThePlatform);
    EXPECT_EQ(ini.GetString("s", "k", kDefault), "ソ");
    EXPECT_EQ(ini.Form(), mapweld::TextForm::CodePage);
}

// Options not given read Shift-JIS on every build, and recognise UTF-8 without a byte-order mark.
TEST(TextOptions, DefaultIsShiftJisWithUtf8RecognisedOnEveryBuild) {
    const CIniFile sjis = CIniFile::FromBytes("sjis.imd", "[s]\r\nk=" ZO "\r\n");
    EXPECT_EQ(sjis.Form(), mapweld::TextForm::CodePage);
    EXPECT_EQ(sjis.GetString("s", "k", kDefault), ZO);
    const CIniFile utf8 = CIniFile::FromBytes("utf8.imd", "[s]\r\nk=ゾ\r\n");
    EXPECT_EQ(utf8.Form(), mapweld::TextForm::UnmarkedUtf8);
    EXPECT_EQ(utf8.GetString("s", "k", kDefault), ZO);
    EXPECT_EQ(utf8.CodePage(), mapweld::kShiftJisCodePage);
}

// Without a named code page, a file that is valid UTF-8 with a multi-byte sequence is read as
// UTF-8, and the profile rules apply to the converted text: the same file saved as Shift-JIS, as
// UTF-8 with and without a mark (CR LF, LF) and as UTF-16 gives the same answers. The names are
// chosen so that their Shift-JIS trail bytes are ']', '\\' and '[', which must not act in
// the converted text.
TEST(UnmarkedUtf8File, ReadsLikeItsShiftJisTwin) {
    const std::string sjis = "[IMD]\r\nName=" SO "\x83\x74\x83\x67\r\n1=[" ZO "]\r\n[[" ZO
                             "] ]\r\nName=" ZO CHOON "\x83\x93 \"q\"\r\n" SO "=" CHOON "[\r\n";
    const std::string utf8 =
        "[IMD]\r\nName=ソフト\r\n1=[ゾ]\r\n[[ゾ] ]\r\nName=ゾーン \"q\"\r\nソ=ー[\r\n";
    std::string lf = utf8;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    std::u16string wide =
        u"[IMD]\r\nName=ソフト\r\n1=[ゾ]\r\n[[ゾ] ]\r\nName=ゾーン \"q\"\r\nソ=ー[\r\n";
    const std::string utf16 = Utf16File(wide, false);
    const struct {
        const char* what;
        std::string file;
        mapweld::TextForm form;
    } forms[] = {
        {"Shift-JIS", sjis, mapweld::TextForm::CodePage},
        {"UTF-8 without a mark, CR LF", utf8, mapweld::TextForm::UnmarkedUtf8},
        {"UTF-8 without a mark, LF", lf, mapweld::TextForm::UnmarkedUtf8},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8, mapweld::TextForm::Utf8},
        {"UTF-16LE with a mark", utf16, mapweld::TextForm::Utf16LE},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        const CIniFile ini = CIniFile::FromBytes("twin.imd", form.file);
        EXPECT_EQ(ini.Form(), form.form);
        EXPECT_EQ(ini.GetString("IMD", "Name", kDefault), SO "\x83\x74\x83\x67");
        const std::string section = ini.GetString("IMD", "1", kDefault);
        EXPECT_EQ(section, "[" ZO "]");
        EXPECT_EQ(ini.GetString(section.c_str(), "Name", kDefault), ZO CHOON "\x83\x93 \"q\"");
        EXPECT_EQ(ini.GetString(section.c_str(), SO, kDefault), CHOON "[");
        std::vector<std::string> keys;
        ini.GetKeys(section.c_str(), keys);
        EXPECT_EQ(Show(keys), Show({"Name", SO}));
    }
}

TEST_F(ProfileTest, BrokenUnicodeReadsWithoutCrashing) {
    // Half a UTF-16 character at the end and an unpaired surrogate become '?'.
    EXPECT_EQ(CIniFile::FromBytes("odd.ini", Utf16File(u"[s]\nk=v", false) + "x", kAsThePlatform)
                  .GetString("s", "k", kDefault),
              "v?");
    EXPECT_EQ(
        CIniFile::FromBytes("lone.ini", Utf16File(u"[s]\nk=a\xD800z\xDC00", true), kAsThePlatform)
            .GetString("s", "k", kDefault),
        "a?z?");
    EXPECT_EQ(CIniFile::FromBytes("bom only.ini", "\xFF\xFE", kAsThePlatform)
                  .GetString("s", "k", kDefault),
              kDefault);

    // Ill-formed UTF-8 gives '?' (how many per bad sequence is the converter's business).
    std::string value =
        CIniFile::FromBytes("bad.ini", "\xEF\xBB\xBF[s]\nk=a\xC3(b\xE3\x81\r\nm=1", kAsThePlatform)
            .GetString("s", "k", kDefault);
    value.erase(std::unique(value.begin(), value.end(),
                            [](char x, char y) { return x == '?' && y == '?'; }),
                value.end());
    EXPECT_EQ(value, "a?(b?");
}

// Values and key lists of any length come back whole.
TEST_F(ProfileTest, NoLengthLimit) {
    std::string value;
    for (int i = 0; value.size() < 5000; ++i) value += SO + std::to_string(i) + ",";
    std::string file = "[s]\r\nlong=" + value + "\r\n[many]\r\n";
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("key" + std::to_string(i));
        file += names.back() + "=" + std::to_string(i) + "\r\n";
    }
    const CIniFile ini = CIniFile::FromBytes("long.ini", file, kAsThePlatform);
    EXPECT_EQ(ini.GetString("s", "long", kDefault), value);
    std::vector<std::string> keys;
    ini.GetKeys("many", keys);
    EXPECT_EQ(keys, names);
    EXPECT_EQ(ini.GetString("many", "KEY2999", kDefault), "2999");
}

// Many sections and a section of many keys, every one asked for: a quadratic step anywhere
// would not finish.
TEST_F(ProfileTest, LargeFilesParseInLinearTime) {
    constexpr int kSections = 300000, kKeys = 100000;
    std::string file;
    for (int i = 0; i < kSections; ++i)
        file += "[s" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    file += "[big]\n";
    for (int i = 0; i < kKeys; ++i)
        file += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";

    const ProfileData data = ProfileData::Parse(std::move(file), 932);
    size_t answered = 0;
    for (int i = 0; i < kSections; ++i)
        answered += GetValue(data, "S" + std::to_string(i), "K") == std::to_string(i);
    EXPECT_EQ(answered, size_t(kSections));
    const std::vector<std::string> keys = GetKeyNames(data, "big");
    ASSERT_EQ(keys.size(), size_t(kKeys));
    answered = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        answered += GetValue(data, "big", keys[i]) == std::to_string(i);
    EXPECT_EQ(answered, keys.size());
}

// CIniFile over real files.
class IniFileOnDisk : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        std::random_device random;
        m_folder = std::filesystem::path(::testing::TempDir()) /
                   ("profile_test_" + std::to_string(random()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        ProfileTest::TearDown();
    }
    std::string PathOf(const char* name) const { return (m_folder / name).u8string(); }
    void Write(const std::string& path, const std::string& bytes) const {
        std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::filesystem::path m_folder;
};

TEST_F(IniFileOnDisk, ReadsTheFileOnceAtTheFirstQuestion) {
    const std::string path = PathOf("module.imd");
    const CIniFile ini(path, kAsThePlatform);  // the file does not exist yet
    Write(path, "[IMD]\r\nName=First\r\n1=Map\r\n");
    EXPECT_EQ(ini.GetString("imd", "name", kDefault), "First");
    Write(path, "[IMD]\r\nName=Second\r\n");
    EXPECT_EQ(ini.GetString("IMD", "Name", kDefault), "First");
    std::vector<std::string> keys;
    ini.GetKeys("IMD", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "1"}));
    EXPECT_TRUE(ini.Readable());
}

TEST_F(IniFileOnDisk, UnreadablePathsReadAsEmpty) {
    const struct {
        const char* what;
        std::string path;
    } paths[] = {
        {"missing file", PathOf("missing.imd")},
        {"folder", m_folder.u8string()},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.what);
        const CIniFile ini(p.path, kAsThePlatform);
        std::vector<std::string> keys{"left over"};
        ini.GetKeys("IMD", keys);
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(ini.GetString("IMD", "Name", kDefault), kDefault);
        EXPECT_EQ(ini.GetString("IMD", "Name", ""), "");
        EXPECT_FALSE(ini.Readable());
        EXPECT_FALSE(ini.ReadError().empty());
    }
}

// The lead bytes of the double-byte code pages, at the edges of their ranges.
TEST(CodePage, LeadBytes) {
    const struct {
        int codePage;
        std::vector<int> lead, notLead;
    } pages[] = {
        {932, {0x81, 0x9F, 0xE0, 0xFC}, {0x00, 0x5C, 0x80, 0xA0, 0xB1, 0xDF, 0xFD, 0xFF}},
        {936, {0x81, 0xFE}, {0x40, 0x80, 0xFF}},
        {949, {0x81, 0xFE}, {0x40, 0x80, 0xFF}},
        {950, {0x81, 0xFE}, {0x40, 0x80, 0xFF}},
        {1252, {}, {0x81, 0x9F, 0xE0, 0xFE}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.codePage);
        for (int c : page.lead) EXPECT_TRUE(mapweld::IsLeadByte(page.codePage, c)) << c;
        for (int c : page.notLead) EXPECT_FALSE(mapweld::IsLeadByte(page.codePage, c)) << c;
    }
}

TEST(CodePage, AnsiToUtf8) {
    const struct {
        std::string ansi, utf8;
    } rows[] = {
        {SO ZO CHOON "\x81\x60\x81\x7c", "ソゾー～－"},
        {"a\x85\x40"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                               // an unassigned pair
        {"a\x83\r\n", "a\xEF\xBF\xBD\r\n"},  // a lead byte without its trail byte
        {"a\x83", "a\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) EXPECT_EQ(mapweld::AnsiToUtf8(row.ansi, 932), row.utf8);
}

}  // namespace
