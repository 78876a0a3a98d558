// Template expansion and the writing of the module file, on real files.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "expand_template.h"
#include "export/export.h"
#include "export/map_list_xml.h"
#include "export/xml_text.h"
#include "imd/imd_loader.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace {

using testutil::ReadBytes;
using testutil::TempDir;
using testutil::WriteBytes;

// A small module: one instrument map and one drum set.
std::unique_ptr<CModuleDef> SmallModule(const std::string& name, const std::string& folder) {
    auto module = std::make_unique<CModuleDef>();
    module->m_strName = name;
    module->m_strFolder = folder;
    module->m_instMaps.AddBank("Inst", 0, 0, 0, "Piano");
    CBank* bank = module->m_drumMaps.AddBank("Drums", 255, 255, 0, "Kit");
    CDrumKit* kit = module->m_drumMaps.AddKit("Kit");
    module->m_drumMaps.SetTone(kit, 36, "Kick");
    CInstMaps::UseKit(bank, kit);
    return module;
}

TEST(ExpandTemplate, Table) {
    const auto module = SmallModule("Mod", "Dir");
    const std::string inst = BuildMapListXml(module->m_instMaps, false);
    const std::string drums = BuildMapListXml(module->m_drumMaps, true);
    struct Row {
        const char* what;
        std::string text;
        std::string expected;
    } rows[] = {
        {"no placeholder is copied as it is", "\xEF\xBB\xBFplain\r\n\x83\x5C",
         "\xEF\xBB\xBFplain\r\n\x83\x5C"},
        {"repeated placeholders", "%MODULENAME%/%MODULENAME%|%MODULEFOLDER%%MODULEFOLDER%",
         "Mod/Mod|DirDir"},
        {"lists replace their placeholders", "<I>\r\n%INSTRUMENTLIST%</I>%DRUMSETLIST%",
         "<I>\r\n" + inst + "</I>" + drums},
        {"case matters and half placeholders stay", "%modulename% %MODULENAME %MODULE%",
         "%modulename% %MODULENAME %MODULE%"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ExpandTemplate(row.text, *module), row.expected) << row.what;
}

TEST(ExpandTemplate, PlaceholdersInsideValues) {
    // The name step never meets its own insertion; the list steps come later and scan it.
    auto module = SmallModule("%MODULENAME%&%DRUMSETLIST%", "<%MODULENAME%>");
    const std::string drums = BuildMapListXml(module->m_drumMaps, true);
    EXPECT_EQ(ExpandTemplate("[%MODULENAME%][%MODULEFOLDER%]", *module),
              "[%MODULENAME%&amp;" + drums + "][&lt;%MODULENAME%&gt;]");

    // A drum-set placeholder split by the instrument placeholder forms again only when the
    // instrument list is empty.
    const std::string inst = BuildMapListXml(module->m_instMaps, false);
    EXPECT_EQ(ExpandTemplate("%DRUMSET%INSTRUMENTLIST%LIST%", *module),
              "%DRUMSET" + inst + "LIST%");
    CModuleDef drumsOnly;
    drumsOnly.m_drumMaps.AddBank("D", 0, 0, 0, "K");
    EXPECT_EQ(ExpandTemplate("%DRUMSET%INSTRUMENTLIST%LIST%", drumsOnly),
              BuildMapListXml(drumsOnly.m_drumMaps, true));
    // A name in the instrument list that holds the drum-set placeholder receives the drum list.
    module->m_instMaps.AddBank("%DRUMSETLIST%", 0, 0, 0, "x");
    const std::string withDrums = ExpandTemplate("<%INSTRUMENTLIST%|%INSTRUMENTLIST%>", *module);
    const std::string expectedList = [&] {
        std::string list = BuildMapListXml(module->m_instMaps, false);
        const size_t at = list.find("%DRUMSETLIST%");
        return list.replace(at, 13, drums);
    }();
    EXPECT_EQ(withDrums, "<" + expectedList + "|" + expectedList + ">");

    // Empty collections remove the placeholders.
    CModuleDef empty;
    empty.m_strName = "E";
    EXPECT_EQ(ExpandTemplate("a%INSTRUMENTLIST%b%DRUMSETLIST%c", empty), "abc");
}

// The template's four steps done the plain way, each over the whole text: what the export must
// produce byte for byte, however it gets there.
std::string ReplaceEvery(const std::string& text, const std::string& placeholder,
                         const std::string& value) {
    std::string out;
    size_t start = 0;
    for (size_t at; (at = text.find(placeholder, start)) != std::string::npos;
         start = at + placeholder.size())
        out += text.substr(start, at - start) + value;
    return out + text.substr(start);
}

std::string ExpandedPlainly(const std::string& text, const CModuleDef& module) {
    std::string out = ReplaceEvery(text, "%MODULENAME%", EscapeXml(module.m_strName));
    out = ReplaceEvery(out, "%MODULEFOLDER%", EscapeXml(module.m_strFolder));
    out = ReplaceEvery(out, "%INSTRUMENTLIST%", BuildMapListXml(module.m_instMaps, false));
    return ReplaceEvery(out, "%DRUMSETLIST%", BuildMapListXml(module.m_drumMaps, true));
}

// Placeholders that form across the pieces of the text, inside names, in empty lists: the
// streamed module is the plain expansion, and the size planned is the size written.
TEST(ExpandTemplate, SameAsThePlainExpansion) {
    const std::string names[] = {"Mod",
                                 "%MODULEFOLDER%",
                                 "%DRUMSETLIST%&%INSTRUMENTLIST%",
                                 "%DRUMSET",
                                 "LIST%",
                                 "%DRUMSETLIST%%DRUMSETLIST%",
                                 "<%DRUMSETLIST%>",
                                 "%INSTRUMENT",
                                 "\x83%DRUMSETLIST%"};
    const std::string templates[] = {
        "%MODULENAME%|%MODULEFOLDER%\r\n%INSTRUMENTLIST%x%DRUMSETLIST%",
        "%DRUMSET%INSTRUMENTLIST%LIST%",
        "%MODULENAME%INSTRUMENTLIST%%DRUMSETLIST%",
        "%MODULENAME%LIST%%MODULEFOLDER%",
        "%INSTRUMENTLIST%%INSTRUMENTLIST%%DRUMSETLIST%",
        "%%MODULENAME%%MODULEFOLDER%%",
        "plain",
        "%DRUMSETLIST%",
        "%INSTRUMENTLIST%"};
    for (const std::string& name : names) {
        for (int shape = 0; shape < 4; ++shape) {
            // With and without instrument maps and drum sets, names in the maps too.
            CModuleDef module;
            module.m_strName = name;
            module.m_strFolder = names[(shape + 1) % 3];
            if (shape & 1) {
                module.m_instMaps.AddBank(name, 0, 0, 0, "Piano " + name);
                module.m_instMaps.AddBank("Other", 1, 255, 127, name);
            }
            if (shape & 2) {
                CBank* bank = module.m_drumMaps.AddBank("Drums " + name, 255, 0, 5, "x");
                CDrumKit* kit = module.m_drumMaps.AddKit(name);
                module.m_drumMaps.SetTone(kit, 36, name);
                CInstMaps::UseKit(bank, kit);
            }
            for (const std::string& text : templates) {
                SCOPED_TRACE(name + " | " + text + " | shape " + std::to_string(shape));
                const std::string expected = ExpandedPlainly(text, module);
                EXPECT_EQ(ExpandTemplate(text, module), expected);
                CModulePlan plan;
                std::string reason;
                ASSERT_TRUE(plan.Make(text, module, kMaxModuleBytes, reason)) << reason;
                EXPECT_EQ(plan.Size(), expected.size());
            }
        }
    }
}

// A module of several hundred KB whose names, each made by `name`, are all long, hold characters
// of several bytes and the four special characters; one bank name holds the drum-set
// placeholder, so the drum-set list is written inside the instrument list too.
template <class Name>
std::unique_ptr<CModuleDef> LargeModule(Name name) {
    auto owned = std::make_unique<CModuleDef>();
    CModuleDef& module = *owned;
    module.m_strName = name(0);
    module.m_strFolder = name(1);
    for (int map = 0; map < 8; ++map) {
        for (int program = 0; program < 128; ++program) {
            for (uint8_t lsb = 0; lsb < 2; ++lsb) {
                module.m_instMaps.AddBank(name(2 + map), 0, lsb, static_cast<uint8_t>(program),
                                          name(100 + map * 256 + program * 2 + lsb));
            }
        }
    }
    module.m_instMaps.AddBank(name(2), 1, 0, 0, "%DRUMSETLIST%");
    CBank* bank = module.m_drumMaps.AddBank(name(10), 255, 255, 0, name(11));
    CDrumKit* kit = module.m_drumMaps.AddKit(name(11));
    for (size_t key = 0; key < 128; ++key) module.m_drumMaps.SetTone(kit, key, name(20 + key));
    CInstMaps::UseKit(bank, kit);
    return owned;
}

// Names converted into the template's encoding as they are written, and a UTF-16 module
// converted as it is produced, a piece at a time: the same bytes as the plain expansion of the
// module with every name converted beforehand, converted to UTF-16 whole. The size planned for
// the converted names is the size written.
TEST(Export, ConvertedNamesAndUtf16AreThePlainExpansion) {
    struct CodePage {
        int codePage;
        std::string (*name)(int);
    };
    const CodePage codePages[] = {
        // Shift-JIS names: ピアノ, ソフト, 表現 (trail bytes 0x5C), converted to UTF-8.
        {932,
         [](int i) {
             return "\x83\x73\x83\x41\x83\x6D <" + std::to_string(i) +
                    "> & \"\x83\x5C\x83\x74\x83\x67\x95\x5C\x8C\xBB\"";
         }},
        // UTF-8 names with bytes that are no UTF-8 (a cut sequence, 0xFF, an overlong '/'): each
        // becomes U+FFFD in UTF-16 wherever a piece of the module ends.
        {mapweld::kUtf8CodePage,
         [](int i) {
             return "\xE3\x83\x94\xE3\x82\xA2 & " + std::to_string(i) +
                    " \xE3\x83<\xFF\xC0\xAF\xE3\x83\x8E\xE3\x83";
         }},
    };
    const std::string body =
        "\r\n<M n=\"%MODULENAME%\" f=\"%MODULEFOLDER%\">\r\n%INSTRUMENTLIST%<D>\r\n"
        "%DRUMSETLIST%</D></M>\r\n";
    const std::string utf8Template = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body;
    const std::string utf16Template = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body;
    std::u16string utf16Text;
    for (char c : utf16Template) utf16Text += static_cast<char16_t>(c);

    TempDir dir;
    WriteBytes(dir.File("utf8.xml"), utf8Template);
    WriteBytes(dir.File("utf16le.xml"), testutil::Utf16File(utf16Text, false));
    WriteBytes(dir.File("utf16be.xml"), testutil::Utf16File(utf16Text, true));
    for (const CodePage& names : codePages) {
        SCOPED_TRACE("names in code page " + std::to_string(names.codePage));
        const std::unique_ptr<CModuleDef> owned = LargeModule(names.name);
        const CModuleDef& module = *owned;
        const std::unique_ptr<CModuleDef> converted = LargeModule([&names](int i) {
            return mapweld::ConvertCodePage(names.name(i), names.codePage, mapweld::kUtf8CodePage);
        });

        const std::string expected = ExpandedPlainly(utf8Template, *converted);
        ASSERT_GT(expected.size(), size_t(200000));
        CModulePlan plan;
        std::string reason;
        ASSERT_TRUE(plan.Make(utf8Template, module, kMaxModuleBytes, reason,
                              {names.codePage, mapweld::kUtf8CodePage}))
            << reason;
        EXPECT_EQ(plan.Size(), expected.size());
        ASSERT_EQ(Export(module, names.codePage, dir.File("utf8.xml"), dir.File("out.xml")).outcome,
                  ExportOutcome::Written);
        EXPECT_TRUE(ReadBytes(dir.File("out.xml")) == expected) << "UTF-8";

        const std::u16string wide = mapweld::CodePageToUtf16(
            ExpandedPlainly(utf16Template, *converted), mapweld::kUtf8CodePage);
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
            const std::string templatePath = dir.File(bigEndian ? "utf16be.xml" : "utf16le.xml");
            ASSERT_EQ(Export(module, names.codePage, templatePath, dir.File("out16.xml")).outcome,
                      ExportOutcome::Written);
            EXPECT_TRUE(ReadBytes(dir.File("out16.xml")) == testutil::Utf16File(wide, bigEndian));
        }
    }
}

// A module past the limit is refused before anything is written, naming the real cause.
TEST(Export, TooLargeNamesItsCause) {
    CModuleDef module;
    for (int i = 0; i < 100; ++i) module.m_instMaps.AddBank("M", 0, 0, 0, "Bank");
    const size_t list = BuildMapListXml(module.m_instMaps, false).size();
    struct Row {
        const char* what;
        std::string text;
        std::string name;
        size_t limit;
        std::string cause;
    } rows[] = {
        {"a name holding a list placeholder", "<%MODULENAME%>%INSTRUMENTLIST%", "%INSTRUMENTLIST%",
         list + list / 2,
         "a name holds %INSTRUMENTLIST% or %DRUMSETLIST%, which is filled with the whole list "
         "wherever it stands"},
        {"a template repeating the lists", "%INSTRUMENTLIST%%INSTRUMENTLIST%", "M", list + list / 2,
         "the template holds %INSTRUMENTLIST% 2 times and %DRUMSETLIST% 0 times, and each is "
         "filled with the whole list"},
        {"a module over the limit", "%INSTRUMENTLIST%", "M", list - 1,
         "its maps make " + std::to_string(list) + " bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        module.m_strName = row.name;
        CModulePlan plan;
        std::string reason;
        EXPECT_FALSE(plan.Make(row.text, module, row.limit, reason));
        EXPECT_EQ(reason, "the module would be larger than " + std::to_string(row.limit) +
                              " bytes: " + row.cause);
    }
}

// Two conversions with different options, side by side on two threads: each reads the same
// UTF-8 imd file (no byte-order mark) its own way and writes the names it read. With Shift-JIS and
// UTF-8 recognised the names come out as typed; read as code page 1252 as they are, each UTF-8
// byte is a character of its own.
TEST(Export, ConversionsWithDifferentOptionsRunSideBySide) {
    TempDir dir;
    const std::string imd = dir.File("utf8.imd");
    WriteBytes(imd,
               "[IMD]\r\nName=ソフト\r\n1=Map\r\n[Map]\r\nName=マップ\r\n1=N,0,0,0,ピアノ\r\n");
    const std::string templatePath = dir.File("template.xml");
    WriteBytes(templatePath,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<M N=\"%MODULENAME%\">\n"
               "%INSTRUMENTLIST%</M>\n");
    const struct Conversion {
        const char* what;
        mapweld::TextOptions text;
        std::string name;     // as loaded, in the code page
        std::string written;  // the name in the module, UTF-8
        std::string bank;
    } conversions[] = {
        {"Shift-JIS, UTF-8 recognised",
         {932, true},
         "\x83\x5C\x83\x74\x83\x67",
         "ソフト",
         "ピアノ"},
        {"1252 as it is",
         {1252, false},
         "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88",
         "\u00E3\u201A\u00BD\u00E3\u0192\u2022\u00E3\u0192\u02C6",
         "\u00E3\u0192\u201D\u00E3\u201A\u00A2\u00E3\u0192\u017D"},
    };
    // Each thread converts many times, so that the two runs overlap.
    constexpr int kRounds = 40;
    std::string failures[2];
    const auto convert = [&](int which) {
        const Conversion& c = conversions[which];
        const std::string out = dir.File(std::string("out") + std::to_string(which) + ".xml");
        for (int round = 0; round < kRounds && failures[which].empty(); ++round) {
            std::unique_ptr<CModuleDef> module;
            if (!LoadImdFiles({imd}, c.text, module)) {
                failures[which] = "the load failed";
            } else if (module->m_strName != c.name) {
                failures[which] = "loaded the name \"" + module->m_strName + "\"";
            } else {
                const ExportResult result = Export(*module, c.text.codePage, templatePath, out);
                const std::string text = ReadBytes(out);
                if (result.outcome != ExportOutcome::Written)
                    failures[which] = "the export failed: " + result.reason;
                else if (text.find("N=\"" + c.written + "\"") == std::string::npos ||
                         text.find("Name=\"" + c.bank + "\"") == std::string::npos)
                    failures[which] = "wrote " + text;
            }
        }
    };
    std::thread first(convert, 0);
    std::thread second(convert, 1);
    first.join();
    second.join();
    for (int which = 0; which < 2; ++which)
        EXPECT_EQ(failures[which], "") << conversions[which].what;
}

// The worked example converted with the shipped template, byte for byte.
TEST(Export, WorkedExampleWithShippedTemplate) {
    TempDir dir;
    std::unique_ptr<CModuleDef> module;
    ASSERT_TRUE(LoadImdFiles({testutil::SourceFile("examples/sample-synth.imd")},
                             mapweld::TextOptions(), module));
    const std::string out = dir.File("out.xml");
    const ExportResult result =
        Export(*module, mapweld::kShiftJisCodePage, testutil::SourceFile("res/template.xml"), out);
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.reason;
    EXPECT_EQ(ReadBytes(out), ReadBytes(testutil::SourceFile("tests/fixtures/sample-synth.xml")));
    EXPECT_TRUE(testutil::WellFormedXml(out));
}

TEST(Export, ShiftJisNamesAndSpecialCharactersMakeWellFormedXml) {
    TempDir dir;
    // ソ表能 and a name with every special character.
    auto module = SmallModule("\x83\x5C\x95\x5C\x94\x5C & <Co> \"q\" 'a'", "\x83\x5C<\x95\x5C>");
    module->m_instMaps.AddBank("\x94\x5C<&>", 1, 2, 3, "%s%d\"\x83\x5C\"");
    CDrumKit* kit = module->m_drumMaps.AddKit("Kit");
    module->m_drumMaps.SetTone(kit, 40, "\x83\x5C&\"");
    // The module is ours to change: the bank is taken as the collection gave it.
    CInstMaps::UseKit(
        const_cast<CBank*>(testutil::BankAt(module->m_drumMaps.GetMap("Drums")->m_pc[0], 0)), kit);
    const std::string out = dir.File("sjis.xml");
    ASSERT_EQ(
        Export(*module, mapweld::kShiftJisCodePage, testutil::SourceFile("res/template.xml"), out)
            .outcome,
        ExportOutcome::Written);
    EXPECT_TRUE(testutil::WellFormedXml(out));
    const std::string text = ReadBytes(out);
    EXPECT_NE(text.find("Name=\"\x83\x5C\x95\x5C\x94\x5C &amp; &lt;Co&gt; &quot;q&quot; 'a'\""),
              std::string::npos);
    EXPECT_NE(text.find("<Bank Name=\"%s%d&quot;\x83\x5C&quot;\" LSB=\"2\" MSB=\"1\" />"),
              std::string::npos);
}

TEST(Export, TemplateFailuresWriteNothing) {
    TempDir dir;
    const auto module = SmallModule("M", "");
    WriteBytes(dir.File("empty.xml"), "");
    const std::string out = dir.File("out.xml");
    WriteBytes(out, "previous");
    const std::string templates[] = {dir.File("missing.xml"), dir.File("empty.xml"),
                                     dir.path().u8string()};
    for (const std::string& templatePath : templates) {
        const ExportResult result = Export(*module, mapweld::kShiftJisCodePage, templatePath, out);
        EXPECT_EQ(result.outcome, ExportOutcome::TemplateUnreadable) << templatePath;
        EXPECT_FALSE(result.reason.empty()) << templatePath;
        EXPECT_EQ(ReadBytes(out), "previous") << templatePath;
    }
}

// The check before the output is chosen finds what the export then finds, and writes nothing:
// the template's failures, and the names whose characters the template's encoding lacks.
TEST(Export, CheckFindsWhatTheExportFinds) {
    TempDir dir;
    // 音源 and ピアノ in Shift-JIS; windows-1252 has neither, UTF-8 has both.
    const auto module = SmallModule("\x89\xB9\x8C\xB9 M", "");
    module->m_instMaps.AddBank("\x83\x73\x83\x41\x83\x6D", 0, 0, 1, "Piano");
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"";
    const std::string body =
        "\"?>\r\n<ModuleData Name=\"%MODULENAME%\">\r\n"
        "%INSTRUMENTLIST%%DRUMSETLIST%</ModuleData>\r\n";
    const struct {
        const char* what;
        std::string templateText;  // none: no template at all
        ExportOutcome outcome;
        std::vector<std::string> lacking;  // the names that lose characters
    } rows[] = {
        {"Shift_JIS: nothing lost", declaration + "Shift_JIS" + body, ExportOutcome::Written, {}},
        {"UTF-8: nothing lost", declaration + "UTF-8" + body, ExportOutcome::Written, {}},
        {"windows-1252: both Japanese names",
         declaration + "windows-1252" + body,
         ExportOutcome::Written,
         {"module name", "map name"}},
        {"an empty template", "", ExportOutcome::TemplateUnreadable, {}},
        {"an encoding that cannot be written",
         declaration + "EBCDIC-X" + body,
         ExportOutcome::TemplateUnreadable,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string templatePath = dir.File("template.xml");
        WriteBytes(templatePath, row.templateText);
        const std::string out = dir.File("out.xml");
        const ExportResult checked = CheckExport(*module, mapweld::kShiftJisCodePage, templatePath);
        EXPECT_FALSE(testutil::fs::exists(out)) << "the check writes nothing";
        const ExportResult exported =
            Export(*module, mapweld::kShiftJisCodePage, templatePath, out);
        EXPECT_EQ(checked.outcome, row.outcome);
        EXPECT_EQ(exported.outcome, row.outcome);
        EXPECT_EQ(checked.reason, exported.reason);
        std::vector<std::string> lacking;
        for (const UnconvertibleName& name : checked.unconvertible) lacking.push_back(name.what);
        EXPECT_EQ(lacking, row.lacking);
        ASSERT_EQ(checked.unconvertible.size(), exported.unconvertible.size());
        for (size_t i = 0; i < checked.unconvertible.size(); ++i) {
            EXPECT_EQ(checked.unconvertible[i].name, exported.unconvertible[i].name);
            EXPECT_EQ(checked.unconvertible[i].characters, exported.unconvertible[i].characters);
        }
        testutil::fs::remove(out);
    }
    // A template that is not there.
    EXPECT_EQ(CheckExport(*module, mapweld::kShiftJisCodePage, dir.File("missing.xml")).outcome,
              ExportOutcome::TemplateUnreadable);
}

TEST(Export, DestinationThatCannotBeOpened) {
    TempDir dir;
    const auto module = SmallModule("M", "");
    const std::string templatePath = testutil::SourceFile("res/template.xml");
    const std::string destinations[] = {dir.File("no/such/folder/out.xml"), dir.path().u8string()};
    for (const std::string& out : destinations) {
        const ExportResult result = Export(*module, mapweld::kShiftJisCodePage, templatePath, out);
        EXPECT_EQ(result.outcome, ExportOutcome::DestinationNotOpened) << out;
        EXPECT_FALSE(result.reason.empty()) << out;
    }
    EXPECT_FALSE(testutil::fs::exists(dir.path() / "no"));
}

// A name that holds a list placeholder receives the list wherever it stands; past the size limit
// the export stops before anything is built or written.
TEST(Export, SizeLimitStopsRunawayNames) {
    TempDir dir;
    std::string name;
    for (int i = 0; i < 50; ++i) name += "%DRUMSETLIST%%INSTRUMENTLIST%";
    auto module = SmallModule(name, name);
    const std::string templatePath = testutil::SourceFile("res/template.xml");
    std::string expanded = testutil::ReadBytes(templatePath);
    ASSERT_TRUE(ExpandTemplateWithin(expanded, *module, kMaxModuleBytes));
    EXPECT_EQ(expanded, ExpandTemplate(testutil::ReadBytes(templatePath), *module));

    const std::string out = dir.File("out.xml");
    WriteBytes(out, "previous");
    struct Row {
        size_t limit;
        ExportOutcome outcome;
    } rows[] = {{expanded.size(), ExportOutcome::Written},
                {expanded.size() - 1, ExportOutcome::TooLarge},
                {1000, ExportOutcome::TooLarge},
                {10, ExportOutcome::TooLarge}};
    for (const Row& row : rows) {
        WriteBytes(out, "previous");
        const ExportResult result =
            Export(*module, mapweld::kShiftJisCodePage, templatePath, out, row.limit);
        EXPECT_EQ(result.outcome, row.outcome) << row.limit;
        EXPECT_EQ(ReadBytes(out), row.outcome == ExportOutcome::Written ? expanded : "previous")
            << row.limit;
    }
}

// How many entries the folder holds.
int EntriesIn(const TempDir& dir) {
    int entries = 0;
    for (const auto& entry : testutil::fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    return entries;
}

#ifndef _WIN32
// Exports with the file size limit at `bytes`, like a disk that fills there (SIGXFSZ ignored, so
// that the write fails instead of ending the test).
ExportResult ExportWithFileSizeLimit(rlim_t bytes, const CModuleDef& module,
                                     const std::string& templatePath, const std::string& out) {
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) {
        ADD_FAILURE() << "getrlimit failed";
        return {};
    }
    struct rlimit limited = saved;
    limited.rlim_cur = bytes;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ExportResult result = Export(module, mapweld::kShiftJisCodePage, templatePath, out);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}
#endif

TEST(Export, ASecondExportReplacesTheFileWhole) {
    TempDir dir;
    const std::string templatePath = dir.File("t.xml");
    WriteBytes(templatePath, "<a n=\"%MODULENAME%\"/>");
    const std::string out = dir.File("out.xml");
    ASSERT_EQ(Export(*SmallModule("A long long module name", ""), mapweld::kShiftJisCodePage,
                     templatePath, out)
                  .outcome,
              ExportOutcome::Written);
    ASSERT_EQ(Export(*SmallModule("B", ""), mapweld::kShiftJisCodePage, templatePath, out).outcome,
              ExportOutcome::Written);
    EXPECT_EQ(ReadBytes(out), "<a n=\"B\"/>");
    // Nothing but the output is left beside it.
    EXPECT_EQ(EntriesIn(dir), 2);
}

#ifndef _WIN32
TEST(Export, FullDeviceReportsTheWriteFailure) {
    const auto module = SmallModule("M", "");
    const ExportResult result = Export(*module, mapweld::kShiftJisCodePage,
                                       testutil::SourceFile("res/template.xml"), "/dev/full");
    EXPECT_EQ(result.outcome, ExportOutcome::WriteFailed);
    EXPECT_FALSE(result.reason.empty());
}

// A write that fails half-way (here: the file size limit) keeps the previous file and leaves no
// temporary file behind.
TEST(Export, FailedWriteKeepsThePreviousFile) {
    TempDir dir;
    const std::string out = dir.File("module.xml");
    WriteBytes(out, "the previous module file");
    const std::string templatePath = dir.File("big.xml");
    WriteBytes(templatePath, std::string(200000, 'x') + "%MODULENAME%");

    const ExportResult result =
        ExportWithFileSizeLimit(4096, *SmallModule("M", ""), templatePath, out);

    EXPECT_EQ(result.outcome, ExportOutcome::WriteFailed);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(ReadBytes(out), "the previous module file");
    EXPECT_EQ(EntriesIn(dir), 2);  // the template and the untouched module file
}

// The module is written as it is produced: a disk that fills at any point of the stream (the
// file size limit here), in the template's text or in the middle of a list, leaves the previous
// file as it was and no temporary file.
TEST(Export, WriteFailingHalfWayThroughTheStreamKeepsThePreviousFile) {
    TempDir dir;
    const std::string out = dir.File("module.xml");
    const std::string templatePath = testutil::SourceFile("res/template.xml");
    auto module = SmallModule("Streamed", "");
    for (int i = 0; i < 20000; ++i)
        module->m_instMaps.AddBank("Big", 0, 0, static_cast<uint8_t>(i % 128),
                                   "Bank number " + std::to_string(i));
    const size_t size = ExpandTemplate(ReadBytes(templatePath), *module).size();
    ASSERT_GT(size, 1000000u);

    for (const rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(300000), rlim_t(size - 1)}) {
        SCOPED_TRACE(limit);
        WriteBytes(out, "the previous module file");
        const ExportResult result = ExportWithFileSizeLimit(limit, *module, templatePath, out);
        EXPECT_EQ(result.outcome, ExportOutcome::WriteFailed);
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(ReadBytes(out), "the previous module file");
        EXPECT_EQ(EntriesIn(dir), 1);
    }
    EXPECT_EQ(Export(*module, mapweld::kShiftJisCodePage, templatePath, out).outcome,
              ExportOutcome::Written);
    EXPECT_EQ(ReadBytes(out).size(), size);
}

TEST(Export, SymbolicLinkIsFollowedAndPermissionsKept) {
    TempDir dir;
    const std::string target = dir.File("real.xml");
    WriteBytes(target, "old");
    testutil::fs::permissions(target, testutil::fs::perms(0640));
    const std::string link = dir.File("link.xml");
    testutil::fs::create_symlink(target, link);
    const std::string templatePath = dir.File("t.xml");
    WriteBytes(templatePath, "new %MODULENAME%");
    ASSERT_EQ(Export(*SmallModule("M", ""), mapweld::kShiftJisCodePage, templatePath, link).outcome,
              ExportOutcome::Written);
    EXPECT_TRUE(testutil::fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "new M");
    EXPECT_EQ(testutil::fs::status(target).permissions() & testutil::fs::perms::all,
              testutil::fs::perms(0640));
}
#endif

}  // namespace
