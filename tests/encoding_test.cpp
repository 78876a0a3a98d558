// Encodings end to end: the real program on imd files saved in different encodings, with options
// that name code pages and templates that declare encodings. Every module must be well-formed XML
// whose names read back right through libxml2 (xmllint) in the native build; the byte
// comparisons run on both builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "res/messages.h"
#include "spawn.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::ReadBytes;
using testutil::Spawned;
using testutil::TempDir;
using testutil::Utf16Bytes;
using testutil::Utf16File;
using testutil::WriteBytes;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string WithoutCarriageReturns(std::string text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

class Encodings : public ::testing::Test {
  protected:
    Spawned Run(const std::vector<std::string>& args) {
        testutil::SpawnOptions options;
        options.workingFolder = m_dir.path().u8string();
        options.env = {"LC_ALL=C.UTF-8"};
        Spawned result = testutil::Spawn(testutil::CommandLineProgram(), args, options);
        EXPECT_TRUE(result.started) << result.error;
        result.out = WithoutCarriageReturns(result.out);
        result.err = WithoutCarriageReturns(result.err);
        return result;
    }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // Each XPath expression of `names` reads back the given UTF-8 text from the module.
    void ExpectNames(const std::string& module,
                     const std::vector<std::pair<const char*, std::string>>& names) const {
        EXPECT_TRUE(testutil::WellFormedXml(File(module))) << module;
        for (const auto& [expression, expected] : names) {
            std::string value;
            if (!testutil::XPathString(File(module), expression, value)) return;  // Windows
            EXPECT_EQ(value, expected) << module << " " << expression;
        }
    }

    TempDir m_dir;
};

// The names of the twins, with Shift-JIS trail bytes ']' (ゾ), '\' (ソ) and '[' (ー), and グランド,
// whose last UTF-8 byte is a Shift-JIS lead byte.
const char kTwinUtf8[] =
    "[IMD]\r\nName=音源 <&>\r\n1=ピアノ\r\n2=ゾーン\r\n"
    "[ピアノ]\r\nName=ピアノ\r\n1=N,0,0,0,グランド\r\n"
    "[ゾーン]\r\nName=ゾーン\r\n1=D,0,0,0,ソ\r\n"
    "[ソ]\r\nName=スネア～\r\n36=ゾーン\"\r\n";
const char16_t kTwinUtf16[] =
    u"[IMD]\r\nName=音源 <&>\r\n1=ピアノ\r\n2=ゾーン\r\n"
    u"[ピアノ]\r\nName=ピアノ\r\n1=N,0,0,0,グランド\r\n"
    u"[ゾーン]\r\nName=ゾーン\r\n1=D,0,0,0,ソ\r\n"
    u"[ソ]\r\nName=スネア～\r\n36=ゾーン\"\r\n";
const std::string kTwinSjis =
    "[IMD]\r\nName=\x89\xB9\x8C\xB9 "
    "<&>\r\n1=\x83\x73\x83\x41\x83\x6D\r\n2=\x83\x5D\x81\x5B\x83\x93\r\n"
    "[\x83\x73\x83\x41\x83\x6D]\r\nName=\x83\x73\x83\x41\x83\x6D\r\n"
    "1=N,0,0,0,\x83\x4F\x83\x89\x83\x93\x83\x68\r\n"
    "[\x83\x5D\x81\x5B\x83\x93]\r\nName=\x83\x5D\x81\x5B\x83\x93\r\n1=D,0,0,0,\x83\x5C\r\n"
    "[\x83\x5C]\r\nName=\x83\x58\x83\x6C\x83\x41\x81\x60\r\n36=\x83\x5D\x81\x5B\x83\x93\"\r\n";

// The same names saved as Shift-JIS, as UTF-8 without a mark (CR LF and LF), with a mark, and as
// UTF-16 in both byte orders give the same module, byte for byte.
TEST_F(Encodings, TwinsConvertToTheSameModule) {
    const struct {
        const char* what;
        std::string bytes;
        bool saysUtf8;  // "read as UTF-8" on standard error
    } twins[] = {
        {"sjis", kTwinSjis, false},
        {"utf8-crlf", kTwinUtf8, true},
        {"utf8-lf", WithoutCarriageReturns(kTwinUtf8), true},
        {"utf8-mark", "\xEF\xBB\xBF" + std::string(kTwinUtf8), false},
        {"utf16le", Utf16File(kTwinUtf16, false), false},
        {"utf16be", Utf16File(kTwinUtf16, true), false},
    };
    for (const auto& twin : twins) {
        SCOPED_TRACE(twin.what);
        const std::string input = std::string(twin.what) + ".imd";
        const std::string output = std::string(twin.what) + ".xml";
        WriteBytes(File(input), twin.bytes);
        const Spawned run = Run({"-o", output, input});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, twin.saysUtf8 ? "mapweld: " + input +
                                               ": read as UTF-8 (no byte-order mark, but valid "
                                               "UTF-8 throughout)\n"
                                         : "");
        EXPECT_EQ(ReadBytes(File(output)), ReadBytes(File("sjis.xml")));
    }
    ExpectNames("sjis.xml", {{"/ModuleData/@Name", "音源 <&>"},
                             {"//InstrumentList/Map/@Name", "ピアノ"},
                             {"//InstrumentList//Bank/@Name", "グランド"},
                             {"//DrumSetList/Map/@Name", "ゾーン"},
                             // libxml2 reads 81 60 as U+301C (JIS), Velmar as U+FF5E (932)
                             {"substring(//DrumSetList//Bank/@Name, 1, 3)", "スネア"},
                             {"//Tone[@Key='36']/@Name", "ゾーン\""}});
    // --explain says it too.
    const Spawned explained = Run({"--explain", "-o", "again.xml", "utf8-lf.imd"});
    EXPECT_TRUE(Contains(explained.out, "utf8-lf.imd: read as UTF-8")) << explained.out;
}

// A name whose last UTF-8 byte is a Shift-JIS lead byte used to take the closing quote.
TEST_F(Encodings, UnmarkedUtf8FromTheReport) {
    WriteBytes(File("u8.imd"),
               "[IMD]\r\nName=音源\r\n1=S\r\n[S]\r\nName=ピアノ\r\n1=N,0,0,0,グランド\r\n");
    const Spawned run = Run({"-o", "u8.xml", "u8.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectNames("u8.xml", {{"/ModuleData/@Name", "音源"}, {"//Bank/@Name", "グランド"}});
}

// A named code page: files are read in it as they are, and names are converted into the
// template's Shift_JIS; what Shift-JIS lacks becomes '?' with a warning that names it.
TEST_F(Encodings, NamedCodePagesWriteShiftJis) {
    WriteBytes(File("utf8.imd"),
               "[IMD]\nName=ピアノ音源\n1=S\n[S]\nName=Café\n1=N,0,0,0,피아노\n2=N,0,0,1,〜\n");
    Spawned run = Run({"--codepage", "65001", "-o", "utf8.xml", "utf8.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.err,
        "mapweld: warning: map name \"Café\": Shift_JIS (the module's encoding) has no U+00E9 "
        "é, written as '?'\n"
        "mapweld: warning: bank name \"피아노\": Shift_JIS (the module's encoding) has no "
        "U+D53C 피, U+C544 아, U+B178 노, written as '?'\n"
        "mapweld: warning: bank name \"〜\": Shift_JIS (the module's encoding) has no U+301C "
        "〜, written as '?'\n");
    ExpectNames("utf8.xml", {{"/ModuleData/@Name", "ピアノ音源"},
                             {"//Map/@Name", "Caf?"},
                             {"//PC[@PC='1']/Bank/@Name", "???"},
                             {"//PC[@PC='2']/Bank/@Name", "?"}});

    // Code page 1252: é is a lead byte of Shift-JIS, and used to swallow the quote after it.
    WriteBytes(File("latin.imd"), "[IMD]\nName=X\n1=S\n[S]\nName=D\xE9j\xE0\n1=N,0,0,0,Caf\xE9\n");
    run = Run({"--codepage", "1252", "--name", "Café", "-o", "latin.xml", "latin.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err,
                         "module name \"Café\": Shift_JIS (the module's encoding) has no "
                         "U+00E9 é, written as '?'"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "map name \"Déjà\"")) << run.err;
    ExpectNames("latin.xml",
                {{"/ModuleData/@Name", "Caf?"}, {"//Map/@Name", "D?j?"}, {"//Bank/@Name", "Caf?"}});
}

// Characters lost when a UTF-8 file is read into Shift-JIS are named with their line.
TEST_F(Encodings, CharactersLostOnReadingAreNamed) {
    WriteBytes(File("k.imd"), "[IMD]\nName=ピアノ\n1=S\n[S]\nName=M\n1=N,0,0,0,피아노\n");
    const Spawned run = Run({"-o", "k.xml", "k.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err,
                         "mapweld: warning: k.imd:6: \"1=N,0,0,0,피아노\": code page 932 "
                         "has no U+D53C 피, U+C544 아, U+B178 노, read as '?'"))
        << run.err;
    ExpectNames("k.xml", {{"//Bank/@Name", "???"}});
}

TEST_F(Encodings, CodePagesThatCannotBeConvertedAreRefused) {
    WriteBytes(File("a.imd"), "[IMD]\nName=A\n");
    // No code page, EBCDIC, UTF-16, ISO-2022-JP (stateful), none at all.
    for (const char* codePage : {"1", "037", "1200", "50220", "65535"}) {
        SCOPED_TRACE(codePage);
        const Spawned run = Run({"--codepage", codePage, "-o", "a.xml", "a.imd"});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.err, "imd files cannot be read in this code page")) << run.err;
        EXPECT_TRUE(Contains(run.err,
                             "code pages that work: 932 (Japanese, Shift-JIS), 65001 "
                             "(UTF-8), 1252"))
            << run.err;
        EXPECT_FALSE(fs::exists(fs::u8path(File("a.xml"))));
    }
    const Spawned help = Run({"--help"});
    EXPECT_TRUE(Contains(help.out,
                         "--codepage N       code page of imd files without a "
                         "byte-order mark (default: 932,"))
        << help.out;
}

// The module is written in the encoding its template declares.
TEST_F(Encodings, TemplateDeclarationDecidesTheOutput) {
    WriteBytes(File("t.imd"), kTwinSjis);
    const std::string body =
        "<ModuleData Name=\"%MODULENAME%\" Folder=\"%MODULEFOLDER%\">\r\n"
        "<InstrumentList>\r\n%INSTRUMENTLIST%</InstrumentList>\r\n"
        "<DrumSetList>\r\n%DRUMSETLIST%</DrumSetList>\r\n</ModuleData>\r\n";
    const std::vector<std::pair<const char*, std::string>> names = {
        {"/ModuleData/@Name", "音源 <&>"},
        {"/ModuleData/@Folder", "表示"},
        {"//InstrumentList//Bank/@Name", "グランド"},
        {"//Tone/@Name", "ゾーン\""}};

    // UTF-8, declared, undeclared and with a mark: the names in UTF-8.
    const struct {
        const char* name;
        std::string head;
    } utf8Templates[] = {
        {"declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"},
        {"undeclared", ""},
        {"marked", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n"},
    };
    for (const auto& t : utf8Templates) {
        SCOPED_TRACE(t.name);
        WriteBytes(File("t.xml"), t.head + body);
        const std::string out = std::string(t.name) + ".xml";
        const Spawned run = Run({"--template", "t.xml", "--folder", "表示", "-o", out, "t.imd"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string bytes = ReadBytes(File(out));
        EXPECT_TRUE(Contains(bytes, "Name=\"音源 &lt;&amp;&gt;\" Folder=\"表示\"")) << bytes;
        ExpectNames(out, names);
    }

    // UTF-16 with a mark: expanded and written as UTF-16 in the same byte order.
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
        std::u16string wide = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
        for (char c : body) wide += static_cast<char16_t>(c);
        WriteBytes(File("t16.xml"), Utf16File(wide, bigEndian));
        const Spawned run =
            Run({"--template", "t16.xml", "--folder", "表示", "-o", "out16.xml", "t.imd"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string bytes = ReadBytes(File("out16.xml"));
        EXPECT_EQ(bytes.substr(0, 2), bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        EXPECT_TRUE(Contains(bytes, Utf16Bytes(u"Name=\"音源 &lt;&amp;&gt;\"", bigEndian)));
        ExpectNames("out16.xml", names);
    }

    // Declarations the program cannot write in, or that contradict the template's mark: refused,
    // nothing written.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } refused[] = {
        {"EUC-KR", "<?xml version=\"1.0\" encoding=\"EUC-KR\"?>\r\n" + body,
         "the template declares encoding \"EUC-KR\", which this program cannot write names in"},
        {"ISO-2022-JP", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>" + body,
         "declares encoding \"ISO-2022-JP\""},
        {"UTF-8 mark, Shift_JIS declared",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + body,
         "starts with a UTF-8 byte-order mark but declares encoding \"Shift_JIS\""},
        {"UTF-16 mark, Shift_JIS declared",
         Utf16File(u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>", false),
         "the template is UTF-16 (it starts with a UTF-16 byte-order mark) but declares "
         "encoding \"Shift_JIS\""},
    };
    for (const auto& t : refused) {
        SCOPED_TRACE(t.what);
        WriteBytes(File("bad.xml"), t.bytes);
        const Spawned run = Run({"--template", "bad.xml", "-o", "never.xml", "t.imd"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, msg::kTemplateUnreadable)) << run.err;
        EXPECT_TRUE(Contains(run.err, t.reason)) << run.err;
        EXPECT_FALSE(fs::exists(fs::u8path(File("never.xml"))));
    }
}

// Another code page declared: windows-1252 gets 1252 bytes, Japanese names become '?'. The file
// is read as UTF-8 (named), so that é reaches the export.
TEST_F(Encodings, TemplateInAnotherCodePage) {
    WriteBytes(File("w.imd"), "[IMD]\nName=Café ソ\n");
    WriteBytes(File("w.xml"),
               "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<ModuleData "
               "Name=\"%MODULENAME%\" Folder=\"\"><InstrumentList>\r\n%INSTRUMENTLIST%"
               "</InstrumentList><DrumSetList>\r\n%DRUMSETLIST%</DrumSetList></ModuleData>\r\n");
    const Spawned run =
        Run({"--codepage", "65001", "--template", "w.xml", "-o", "out.xml", "w.imd"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(ReadBytes(File("out.xml")), "Name=\"Caf\xE9 ?\""))
        << ReadBytes(File("out.xml"));
    EXPECT_TRUE(Contains(run.err,
                         "module name \"Café ソ\": windows-1252 (the module's encoding) "
                         "has no U+30BD ソ, written as '?'"))
        << run.err;
    ExpectNames("out.xml", {{"/ModuleData/@Name", "Café ?"}});
}

}  // namespace
