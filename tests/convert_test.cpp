// One conversion on real files: where it stops, and what it finds, in order, as data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/source_format.h"
#include "export/export.h"
#include "test_util.h"

namespace {

using mapweld::ConversionStop;
using mapweld::FindingKind;
using mapweld::SourceFormat;
using testutil::TempDir;
using testutil::WriteBytes;

std::vector<FindingKind> Kinds(const std::vector<mapweld::Finding>& findings) {
    std::vector<FindingKind> kinds;
    for (const mapweld::Finding& found : findings) kinds.push_back(found.kind);
    return kinds;
}

std::vector<FindingKind> Kinds(const mapweld::ConversionResult& result) {
    return Kinds(result.findings);
}

const mapweld::Finding* First(const mapweld::ConversionResult& result, FindingKind kind) {
    for (const mapweld::Finding& found : result.findings) {
        if (found.kind == kind) return &found;
    }
    return nullptr;
}

// A file given twice, a file without [IMD] and a file that cannot be read: the load fails, each
// file is named with what is wrong with it, and nothing is planned.
TEST(Convert, FailedLoadNamesEachFile) {
    TempDir dir;
    const std::string plain = dir.File("plain.imd");
    WriteBytes(plain, "[Other]\r\nName=x\r\n");
    const std::string missing = dir.File("missing.imd");
    mapweld::ConversionOptions options;
    options.templatePath = testutil::SourceFile("res/template.xml");
    const mapweld::ConversionResult result = mapweld::Convert({plain, missing, plain}, options);
    EXPECT_EQ(result.stop, ConversionStop::LoadFailed);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.filesRead, 2);
    EXPECT_EQ(Kinds(result),
              (std::vector<FindingKind>{FindingKind::FileGivenTwice, FindingKind::NoImdSection,
                                        FindingKind::FileUnreadable, FindingKind::NoImdSection}));
    EXPECT_EQ(result.findings[0].file, plain);
    EXPECT_EQ(result.findings[0].count, 2u);
    EXPECT_EQ(result.findings[2].file, missing);
    EXPECT_FALSE(result.findings[2].reason.empty());
}

// A file of code page 1252 with names the Shift-JIS template cannot hold, a name given that 1252
// cannot hold, a folder with a list placeholder, an unsendable bank select and a skipped entry (in
// reading order): every finding comes with its fields, and the plan and the proposed file name
// are made.
TEST(Convert, WorkingConversionFindsWhatTheFrontEndsSay) {
    TempDir dir;
    const std::string imd = dir.File("latin.imd");
    WriteBytes(imd,
               "[IMD]\r\nName=Caf\xE9\r\n1=Map\r\n[Map]\r\nName=Map\r\n1=N,0,0,0,R\xE9sum\xE9\r\n"
               "2=N,200,0,1,Loud\r\n3=N,0,0\r\n");
    mapweld::ConversionOptions options;
    options.text = {1252, false};
    options.templatePath = testutil::SourceFile("res/template.xml");
    options.folder = "%DRUMSETLIST%\xE3\x82\xBD";  // ソ: not in 1252
    options.keepEntries = true;
    const mapweld::ConversionResult result = mapweld::Convert({imd}, options);
    ASSERT_EQ(result.stop, ConversionStop::None);
    EXPECT_EQ(result.namesCodePage, 1252);
    EXPECT_EQ(result.module->m_strName, "Caf\xE9");
    EXPECT_EQ(result.module->m_strFolder, "%DRUMSETLIST%?");
    EXPECT_EQ(result.plan.outcome, ExportOutcome::Written);
    EXPECT_EQ(result.proposedFileName, "Caf\xC3\xA9.xml");
    EXPECT_EQ(Kinds(result), (std::vector<FindingKind>{
                                 FindingKind::NameNotHeld, FindingKind::BankSelectUnsendable,
                                 FindingKind::EntryPassedOver, FindingKind::PlaceholderInName,
                                 FindingKind::ProposedOutputName, FindingKind::NameNotWritable,
                                 FindingKind::NameNotWritable}));
    const mapweld::Finding* notHeld = First(result, FindingKind::NameNotHeld);
    EXPECT_EQ(notHeld->place, NamePlace::Folder);
    EXPECT_EQ(notHeld->name, "%DRUMSETLIST%?");
    EXPECT_EQ(notHeld->characters, U"\u30BD");
    const mapweld::Finding* skipped = First(result, FindingKind::EntryPassedOver);
    EXPECT_EQ(skipped->entry.key, "3");
    EXPECT_EQ(skipped->entry.reason, LoadReason::TooFewFields);
    EXPECT_EQ(First(result, FindingKind::BankSelectUnsendable)->entry.msb, 200);
    const mapweld::Finding* placeholder = First(result, FindingKind::PlaceholderInName);
    EXPECT_EQ(placeholder->text, "%DRUMSETLIST%");
    EXPECT_TRUE(placeholder->held);
    const mapweld::Finding* unwritable = First(result, FindingKind::NameNotWritable);
    EXPECT_EQ(unwritable->name, "Caf\xE9");
    EXPECT_EQ(unwritable->characters, U"\u00E9");
}

// UTF-8 without a mark, read as Shift-JIS with UTF-8 recognised: the file is said to be read as
// UTF-8, its line with a character Shift-JIS lacks is named, and a module name of only blanks is
// found with the file that gave it (the command line fails on it, the wizard asks for a name).
TEST(Convert, Utf8FileAndBlankName) {
    TempDir dir;
    const std::string imd = dir.File("utf8.imd");
    WriteBytes(imd, "[IMD]\r\nName=\xE3\x80\x80\r\n1=Map\r\n[Map]\r\nName=Caf\xC3\xA9\r\n");
    mapweld::ConversionOptions options;
    options.templatePath = testutil::SourceFile("res/template.xml");
    const mapweld::ConversionResult result = mapweld::Convert({imd}, options);
    EXPECT_EQ(result.stop, ConversionStop::None);
    EXPECT_EQ(Kinds(result), (std::vector<FindingKind>{
                                 FindingKind::ReadAsUtf8, FindingKind::LostOnReading,
                                 FindingKind::LoadedNameBlank, FindingKind::ProposedOutputName}));
    const mapweld::Finding* lost = First(result, FindingKind::LostOnReading);
    EXPECT_EQ(lost->count, 5u);
    EXPECT_EQ(lost->text, "Name=Caf\xC3\xA9");
    EXPECT_EQ(lost->characters, U"\u00E9");
    EXPECT_EQ(First(result, FindingKind::LoadedNameBlank)->file, imd);
}

// ---- files of every format ----

mapweld::ConversionOptions WithTemplate() {
    mapweld::ConversionOptions options;
    options.templatePath = testutil::SourceFile("res/template.xml");
    return options;
}

// The module a conversion writes, as bytes.
std::string Written(const mapweld::ConversionResult& result, TempDir& dir) {
    const std::string path = dir.File("written.xml");
    EXPECT_EQ(
        Export(*result.module, result.namesCodePage, testutil::SourceFile("res/template.xml"), path)
            .outcome,
        ExportOutcome::Written);
    return testutil::ReadBytes(path);
}

const std::string kIns =
    ".Patch Names\r\n[Tones]\r\n0=Piano\r\n1=Organ\r\n[Kits]\r\n0=Standard\r\n"
    ".Note Names\r\n[Keys]\r\n36=Kick\r\n38=Snare\r\n"
    ".Instrument Definitions\r\n[Synth]\r\nPatch[0]=Tones\r\nPatch[130]=Tones\r\n"
    "Patch[127]=Kits\r\nDrum[127,*]=1\r\nKey[127,*]=Keys\r\n";

// What the content says, whatever the file is called.
TEST(Convert, FormatIsToldByContent) {
    struct Row {
        const char* what;
        std::string bytes;
        SourceFormat format;
    };
    const Row rows[] = {
        {"an [IMD] section", "[IMD]\r\nName=X\r\n", SourceFormat::Imd},
        {"an .Instrument Definitions part", kIns, SourceFormat::Ins},
        {"the part line with blanks", "\t. Instrument Definitions \r\n[S]\r\n", SourceFormat::Ins},
        {"an [IMD] section wins over the part", kIns + "[ imd ]\r\nName=X\r\n", SourceFormat::Imd},
        {"a part of another name", ".Instrument Definitions 2\r\n", SourceFormat::Imd},
        {"the words inside a line", "x=.Instrument Definitions\r\n", SourceFormat::Imd},
        {"the part in UTF-16", testutil::Utf16File(u".Instrument Definitions\r\n", false),
         SourceFormat::Ins},
        {"the part in UTF-8 with a mark", "\xEF\xBB\xBF.Instrument Definitions\r\n",
         SourceFormat::Ins},
        {"text of neither", "just some words\r\n", SourceFormat::Imd},
        {"nothing", "", SourceFormat::Imd},
    };
    TempDir dir;
    for (const Row& row : rows) {
        const std::string path = dir.File("input");
        WriteBytes(path, row.bytes);
        const mapweld::ConversionResult result = mapweld::Convert({path}, WithTemplate());
        ASSERT_EQ(result.formats.size(), 1u) << row.what;
        EXPECT_EQ(result.formats[0], row.format) << row.what;
    }
}

// The root element of an XML document, past what may stand before it.
TEST(Convert, MidnamRootIsFound) {
    const struct {
        const char* what;
        std::string bytes;
        bool midnam;
    } rows[] = {
        {"the root alone", "<MIDINameDocument>", true},
        {"declaration, comment, document type",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- a > b -->\r\n<!DOCTYPE MIDINameDocument "
         "PUBLIC \"x\" \"y\" [<!ENTITY a \"b\">]>\r\n<MIDINameDocument Version=\"1\">",
         true},
        {"in UTF-16", testutil::Utf16File(u"<?xml version=\"1.0\"?><MIDINameDocument/>", true),
         true},
        {"a longer name", "<MIDINameDocumentX>", false},
        {"another root", "<Other><MIDINameDocument>", false},
        {"an unclosed comment", "<!-- <MIDINameDocument>", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(mapweld::HasMidnamRoot(row.bytes), row.midnam) << row.what;
        EXPECT_EQ(mapweld::FormatAtFirstSight(row.bytes, {}) == SourceFormat::Midnam, row.midnam)
            << row.what;
    }
}

// One set of instruments and kits written by hand as imd, as .ins and as MIDNAM gives the same
// module, byte for byte.
TEST(Convert, ImdInsAndMidnamOfOneSetGiveTheSameModule) {
    TempDir dir;
    const std::string imd = dir.File("synth.imd");
    WriteBytes(imd,
               "[IMD]\r\nName=Synth\r\n1=Inst\r\n2=Drums\r\n[Inst]\r\nName=Synth\r\n"
               "1=N,0,0,0,Piano\r\n2=N,1,2,0,Piano\r\n3=N,0,0,1,Organ\r\n4=N,1,2,1,Organ\r\n"
               "[Drums]\r\nName=Synth\r\n1=D,0,127,0,Std\r\n[Std]\r\nName=Standard\r\n"
               "36=Kick\r\n38=Snare\r\n");
    const std::string ins = dir.File("synth.ins");
    WriteBytes(ins, kIns);
    const std::string midnam = dir.File("synth.midnam");
    const std::string select =
        "<MIDICommands><ControlChange Control=\"0\" Value=\"%d\"/>"
        "<ControlChange Control=\"32\" Value=\"%d\"/></MIDICommands>";
    const auto bank = [&select](int msb, int lsb) {
        char text[256];
        std::snprintf(text, sizeof text, select.c_str(), msb, lsb);
        return std::string(text);
    };
    WriteBytes(midnam,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument>\n"
               "<MasterDeviceNames><Model>Synth</Model><ChannelNameSet Name=\"All\">"
               "<PatchBank>" +
                   bank(0, 0) + "<UsesPatchNameList Name=\"Tones\"/></PatchBank><PatchBank>" +
                   bank(1, 2) + "<UsesPatchNameList Name=\"Tones\"/></PatchBank><PatchBank>" +
                   bank(0, 127) +
                   "<PatchNameList Name=\"Kits\"><UsesNoteNameList Name=\"Std\"/><Patch "
                   "Name=\"Standard\" ProgramChange=\"0\"/></PatchNameList></PatchBank>"
                   "</ChannelNameSet><PatchNameList Name=\"Tones\"><Patch Name=\"Piano\" "
                   "ProgramChange=\"0\"/><Patch Name=\"Organ\" ProgramChange=\"1\"/>"
                   "</PatchNameList><NoteNameList Name=\"Std\"><Note Number=\"36\" "
                   "Name=\"Kick\"/><Note Number=\"38\" Name=\"Snare\"/></NoteNameList>"
                   "</MasterDeviceNames></MIDINameDocument>\n");
    const mapweld::ConversionResult fromImd = mapweld::Convert({imd}, WithTemplate());
    const mapweld::ConversionResult fromIns = mapweld::Convert({ins}, WithTemplate());
    const mapweld::ConversionResult fromMidnam = mapweld::Convert({midnam}, WithTemplate());
    ASSERT_TRUE(fromImd.loaded);
    ASSERT_TRUE(fromIns.loaded);
    ASSERT_TRUE(fromMidnam.loaded);
    EXPECT_EQ(Written(fromIns, dir), Written(fromImd, dir));
    EXPECT_EQ(Written(fromMidnam, dir), Written(fromImd, dir));
}

// The same .ins file in every encoding an imd file may come in reads to the same module; a file
// without a mark that is valid UTF-8 is said to be read so.
TEST(Convert, InsFileIsReadInEveryEncoding) {
    TempDir dir;
    const std::u16string text =
        u".Patch Names\r\n[音色]\r\n0=ピアノ\r\n"
        u".Instrument Definitions\r\n[表現力]\r\nPatch[0]=音色\r\n";
    const std::string utf8 = mapweld::CodePageToUtf8(
        mapweld::Utf16ToCodePage(text, mapweld::kUtf8CodePage), mapweld::kUtf8CodePage);
    const std::string sjis = mapweld::Utf16ToCodePage(text, mapweld::kShiftJisCodePage);
    const struct {
        const char* name;
        std::string bytes;
        bool saysUtf8;
    } files[] = {
        {"sjis.ins", sjis, false},
        {"bom.ins", "\xEF\xBB\xBF" + utf8, false},
        {"utf8.ins", utf8, true},
        {"utf16le.ins", testutil::Utf16File(text, false), false},
        {"utf16be.ins", testutil::Utf16File(text, true), false},
    };
    std::string first;
    for (const auto& file : files) {
        const std::string path = dir.File(file.name);
        WriteBytes(path, file.bytes);
        const mapweld::ConversionResult result = mapweld::Convert({path}, WithTemplate());
        ASSERT_TRUE(result.loaded) << file.name;
        EXPECT_EQ(result.module->m_strName, mapweld::Utf16ToCodePage(u"表現力", 932)) << file.name;
        EXPECT_EQ(First(result, FindingKind::ReadAsUtf8) != nullptr, file.saysUtf8) << file.name;
        const std::string written = Written(result, dir);
        if (first.empty()) first = written;
        EXPECT_EQ(written, first) << file.name;
    }
}

// An .ins file for the instruments and an imd file for the drums merge, in file order: the first
// that names the module names it.
TEST(Convert, InsAndImdMergeInFileOrder) {
    TempDir dir;
    const std::string ins = dir.File("tones.ins");
    WriteBytes(ins,
               ".Patch Names\r\n[T]\r\n0=Piano\r\n.Instrument Definitions\r\n[Tones]\r\n"
               "Patch[0]=T\r\n");
    const std::string imd = dir.File("drums.imd");
    WriteBytes(imd,
               "[IMD]\r\nName=From imd\r\n1=Drums\r\n[Drums]\r\nName=Kits\r\n1=D,-,-,0,K\r\n"
               "[K]\r\nName=Standard\r\n36=Kick\r\n");
    mapweld::ConversionResult result = mapweld::Convert({ins, imd}, WithTemplate());
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.module->m_strName, "Tones");
    ASSERT_EQ(result.module->m_instMaps.GetSize(), 1);
    EXPECT_EQ(result.module->m_instMaps.GetAt(0)->m_strName, "Tones");
    ASSERT_EQ(result.module->m_drumMaps.GetSize(), 1);
    EXPECT_EQ(result.module->m_drumMaps.GetAt(0)->m_strName, "Kits");
    EXPECT_EQ(result.formats, (std::vector<SourceFormat>{SourceFormat::Ins, SourceFormat::Imd}));
    result = mapweld::Convert({imd, ins}, WithTemplate());
    EXPECT_EQ(result.module->m_strName, "From imd");
}

// A file of definitions that gives no bank: a warning within a merge that gives a module, the
// load failing when nothing else gives one.
TEST(Convert, InsGivingNoBank) {
    TempDir dir;
    const std::string numbers = dir.File("numbers.ins");
    WriteBytes(numbers, ".Instrument Definitions\r\n[Bare]\r\nPatch[*]=1..128\r\n");
    const std::string none = dir.File("none.ins");
    WriteBytes(none, ".Instrument Definitions\r\n");
    const std::string named = dir.File("named.imd");
    WriteBytes(named, "[IMD]\r\nName=Named\r\n");
    mapweld::ConversionResult result = mapweld::Convert({numbers, none}, WithTemplate());
    EXPECT_EQ(result.stop, ConversionStop::LoadFailed);
    EXPECT_EQ(Kinds(result), (std::vector<FindingKind>{FindingKind::NoBankGiven,
                                                       FindingKind::NoDefinitionChosen}));
    EXPECT_EQ(result.findings[0].file, numbers);
    EXPECT_EQ(result.findings[1].count, 0u);
    result = mapweld::Convert({numbers, named}, WithTemplate());
    EXPECT_EQ(result.stop, ConversionStop::None);
    EXPECT_EQ(result.module->m_strName, "Named");
    EXPECT_NE(First(result, FindingKind::NoBankGiven), nullptr);
}

// The definitions of every file are listed, chosen or not; a name no definition has is found.
TEST(Convert, DefinitionsAreChosenByName) {
    TempDir dir;
    const std::string ins = dir.File("two.ins");
    WriteBytes(ins,
               ".Patch Names\r\n[P]\r\n0=Piano\r\n1=Organ\r\n.Note Names\r\n[K]\r\n36=Kick\r\n"
               ".Instrument Definitions\r\n[One]\r\nPatch[0]=P\r\n[Two]\r\nPatch[*]=P\r\n"
               "Drum[*,1]=1\r\nKey[*,*]=K\r\n");
    mapweld::ConversionOptions options = WithTemplate();
    mapweld::ConversionResult result = mapweld::Convert({ins}, options);
    ASSERT_EQ(result.definitions.size(), 2u);
    EXPECT_EQ(result.definitions[1].name, "Two");
    EXPECT_EQ(result.definitions[1].patches, 1u);
    EXPECT_EQ(result.definitions[1].kits, 1u);
    EXPECT_TRUE(result.definitions[0].chosen && result.definitions[1].chosen);
    const mapweld::Finding* every = First(result, FindingKind::EveryDefinitionConverted);
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(every->count, 2u);

    options.instruments = {"Two", "Three"};
    result = mapweld::Convert({ins}, options);
    EXPECT_FALSE(result.definitions[0].chosen);
    EXPECT_TRUE(result.definitions[1].chosen);
    EXPECT_EQ(result.module->m_strName, "Two");
    EXPECT_EQ(result.module->m_instMaps.GetSize(), 1);
    EXPECT_EQ(First(result, FindingKind::EveryDefinitionConverted), nullptr);
    const mapweld::Finding* notFound = First(result, FindingKind::InstrumentNotFound);
    ASSERT_NE(notFound, nullptr);
    EXPECT_EQ(notFound->text, "Three");
}

// The wizard's way: a load with no names given, then the names typed and a plan over the record,
// twice (an export pressed again). Each plan replaces what the last one found, and finds what
// Convert with the same names finds.
TEST(Convert, PlanningAgainReplacesTheLastPlan) {
    TempDir dir;
    const std::string imd = dir.File("inst.imd");
    WriteBytes(imd, "[IMD]\r\nName=Loaded\r\n1=Map\r\n[Map]\r\nName=Map\r\n1=N,0,0,0,Piano\r\n");
    mapweld::ConversionOptions options;
    options.text = {1252, false};
    options.templatePath = testutil::SourceFile("res/template.xml");
    mapweld::ConversionResult loaded = mapweld::Convert({imd}, options);
    ASSERT_EQ(loaded.stop, ConversionStop::None);
    EXPECT_EQ(loaded.proposedFileName, "Loaded.xml");

    mapweld::ConversionOptions typed = options;
    typed.name = "\xE3\x83\x94\xC3\xA9\xE3\x83\x94";  // ピéピ: 1252 has only the é
    typed.folder = "%INSTRUMENTLIST%";
    std::vector<mapweld::Finding> given;
    const mapweld::GivenNames names = mapweld::TakeGivenNames(typed, given);
    ASSERT_EQ(Kinds(given), std::vector<FindingKind>{FindingKind::NameNotHeld});
    EXPECT_EQ(given[0].characters, U"\u30D4") << "each character once";
    ASSERT_TRUE(names.name);
    EXPECT_EQ(*names.name, "?\xE9?");
    loaded.module->m_strName = *names.name;
    loaded.module->m_strFolder = names.folder;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        mapweld::PlanModule(loaded, options);
        EXPECT_EQ(loaded.proposedFileName, "_\xC3\xA9_.xml");
        EXPECT_EQ(Kinds(loaded), (std::vector<FindingKind>{FindingKind::PlaceholderInName,
                                                           FindingKind::ProposedOutputName,
                                                           FindingKind::NameNotWritable}));
    }
    const mapweld::ConversionResult direct = mapweld::Convert({imd}, typed);
    std::vector<FindingKind> expected = {FindingKind::NameNotHeld};
    for (const FindingKind kind : Kinds(loaded)) expected.push_back(kind);
    EXPECT_EQ(Kinds(direct), expected);
    EXPECT_EQ(direct.proposedFileName, loaded.proposedFileName);
}

}  // namespace

// A MIDNAM file merges with an imd file: its devices are filed after the other files have been
// read (their lists may be in any of them), and the first file that names the module still names
// it, whichever format it is in; a MIDNAM file before it that gives no bank names nothing.
TEST(Convert, MidnamAndImdMergeNamedByTheFirst) {
    TempDir dir;
    const std::string midnam = dir.File("tones.midnam");
    WriteBytes(midnam,
               "<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>M1"
               "</Model><ChannelNameSet><PatchBank><PatchNameList><Patch Name=\"Piano\" "
               "ProgramChange=\"0\"/></PatchNameList></PatchBank></ChannelNameSet>"
               "</MasterDeviceNames></MIDINameDocument>");
    const std::string imd = dir.File("drums.imd");
    WriteBytes(imd,
               "[IMD]\r\nName=Drums\r\n1=D\r\n[D]\r\nName=Kits\r\n1=D,-,-,0,K\r\n[K]\r\n"
               "Name=Kit\r\n36=Kick\r\n");
    const std::string card = dir.File("card.midnam");
    WriteBytes(card,
               "<MIDINameDocument><ExtendingDeviceNames><Manufacturer>Acme</Manufacturer><Model>"
               "M1</Model><PatchNameList Name=\"Card\"><Patch Name=\"Unused\" "
               "ProgramChange=\"0\"/></PatchNameList></ExtendingDeviceNames></MIDINameDocument>");
    const struct {
        std::vector<std::string> paths;
        const char* name;
        size_t midnamAt;
    } rows[] = {
        {{midnam, imd}, "Acme M1", 0},
        {{imd, midnam}, "Drums", 1},
        {{card, imd, midnam}, "Drums", 2},
        {{card, midnam, imd}, "Acme M1", 1},
    };
    for (const auto& row : rows) {
        const mapweld::ConversionResult result = mapweld::Convert(row.paths, WithTemplate());
        ASSERT_TRUE(result.loaded) << row.name;
        EXPECT_EQ(result.module->m_strName, row.name);
        ASSERT_EQ(result.module->m_instMaps.GetSize(), 1);
        EXPECT_EQ(result.module->m_instMaps[0]->m_strName, "M1");
        ASSERT_EQ(result.module->m_drumMaps.GetSize(), 1);
        ASSERT_EQ(result.definitions.size(), 1u);
        EXPECT_EQ(result.definitions[0].name, "Acme M1");
        EXPECT_EQ(result.formats[row.midnamAt], SourceFormat::Midnam);
    }
}

// The names of a MIDNAM file that lose characters in the code page of the names are found with
// the line of their element, those of the device too; text elsewhere (a comment) is no name.
TEST(Convert, MidnamNamesThatLoseCharacters) {
    TempDir dir;
    const std::string midnam = dir.File("accents.midnam");
    WriteBytes(midnam,
               "<MIDINameDocument><!-- caf\xC3\xA9 -->\n<MasterDeviceNames><Model>Caf\xC3\xA9"
               "</Model>\n<ChannelNameSet><PatchBank><PatchNameList>\n<Patch Name=\"R\xC3\xA9sum"
               "\xC3\xA9\" ProgramChange=\"0\"/></PatchNameList></PatchBank></ChannelNameSet>"
               "</MasterDeviceNames></MIDINameDocument>");
    const mapweld::ConversionResult result = mapweld::Convert({midnam}, WithTemplate());
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.module->m_strName, "Caf?");
    std::vector<std::pair<size_t, std::string>> lost;
    for (const mapweld::Finding& found : result.findings) {
        if (found.kind != FindingKind::LostOnReading) continue;
        lost.emplace_back(found.count, found.text);
        EXPECT_EQ(found.characters, U"\u00E9");
    }
    EXPECT_EQ(lost, (std::vector<std::pair<size_t, std::string>>{{2, "Caf\xC3\xA9"},
                                                                 {4, "R\xC3\xA9sum\xC3\xA9"}}));
}
