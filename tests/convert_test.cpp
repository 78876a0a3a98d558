// One conversion on real files: where it stops, and what it finds, in order, as data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/conversion.h"
#include "test_util.h"

namespace {

using mapweld::ConversionStop;
using mapweld::FindingKind;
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
